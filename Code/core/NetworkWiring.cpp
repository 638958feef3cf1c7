/*
 * Sends measured readings to weather networks over HTTP and to CWOP over APRS. start() turns the
 * settings into prepared uploads, each holding its place, its key, a function that builds the
 * request and its own sender, so readingStored() has little more to do than match the place and
 * send. A network whose settings are incomplete is logged and left out while the others go on.
 * Changed settings rebuild the whole set through a timer. At quit, finishBeforeQuit() waits for
 * the senders, whose idle signals lead to the stored callback.
 */
#include "NetworkWiring.h"
#include "PublishedReadings.h"
#include "WeatherNetworks.h"
#include "base/LogManager.h"
#include "platform/SecretStore.h"
#include "publish/AprsUpload.h"
#include "publish/AprsWeather.h"
#include "publish/HttpUpload.h"
#include "publish/NetworkRequests.h"
#include "settings/SettingValidation.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>

namespace {
SettingsStore &settings()
{
    return *SettingsStore::sharedInstance();
}
}   // namespace

NetworkWiring::NetworkWiring(DataManagerLookup managers, QObject *parent)
    : QObject(parent), dataManagers(std::move(managers))
{
    restartLater.setSingleShot(true);
    restartLater.setInterval(0);
    connect(&restartLater, &QTimer::timeout, this, [this] {
        // A timeout left over from before stop() or finishBeforeQuit() must not build the senders
        // again.
        if (started)
            start();
    });
    connect(SettingsStore::sharedInstance(), &SettingsStore::changed, this,
            &NetworkWiring::settingChanged);
}

// Defined here, where AprsUpload and HttpUpload are complete types; the header only declares them,
// and destroying the unique_ptr members needs the full definitions.
NetworkWiring::~NetworkWiring() = default;

// Discards the existing senders and builds new ones, so it serves for the first start and for each
// restart.
void NetworkWiring::start()
{
    started = true;
    uploads.clear();
    cwop.reset();
    for (const HttpNetwork &network : httpNetworks()) {
        if (!settings().boolForKey(network.enabled))
            continue;
        const QString name = QString::fromLatin1(network.name);
        NetworkRequests::Station station;
        // A network without a station setting gets an empty id, and the test for a missing station
        // below passes it over.
        station.id = network.stationId.isValid()
                         ? settings().stringForKey(network.stationId).trimmed()
                         : QString();
        const QString url = settings().stringForKey(network.url).trimmed();
        const QString problem =
            SettingValidation::url(url, {QStringLiteral("http"), QStringLiteral("https")}, false);
        if (network.stationId.isValid() && station.id.isEmpty()) {
            logError(QStringLiteral("%1: no station is set (%2); readings are not uploaded.")
                         .arg(name, network.stationId.string()));
            continue;
        }
        if (!problem.isEmpty()) {
            logError(QStringLiteral("%1: %2 (%3); readings are not uploaded.")
                         .arg(name, problem, network.url.string()));
            continue;
        }
        station.base = QUrl(url);
        QString error;
        // An empty key counts as missing even when reading it succeeded.
        if (!SecretStore::readPassword(QString::fromLatin1(network.account), &station.key,
                                       &error) ||
            station.key.isEmpty()) {
            logError(QStringLiteral("%1: the station's key cannot be read (%2); store it with: "
                                    "nivostat password %3")
                         .arg(name, error, QString::fromLatin1(network.password)));
            continue;
        }
        Upload upload;
        upload.locationIndex = int(settings().integerForKey(network.location));
        upload.key = station.key;
        switch (network.protocol) {
        case HttpNetwork::Protocol::Wunderground:
            // The station is captured by value, because the local one ends with this pass of the
            // loop. The request therefore keeps using these settings until the next start().
            upload.request = [station](const PublishedReading &reading) {
                return NetworkRequests::wunderground(station, reading);
            };
            break;
        case HttpNetwork::Protocol::Wow:
            upload.request = [station](const PublishedReading &reading) {
                return NetworkRequests::wow(station, reading);
            };
            break;
        case HttpNetwork::Protocol::Windy: {
            const int number = int(settings().integerForKey(Keys::WindyStation));
            upload.request = [station, number](const PublishedReading &reading) {
                return NetworkRequests::windy(station, number, reading);
            };
            break;
        }
        }
        upload.sender = std::make_unique<HttpUpload>(name);
        // The sender is held by pointer, so it keeps its address, and this connection, when the
        // vector moves its elements.
        connect(upload.sender.get(), &HttpUpload::idle, this, &NetworkWiring::uploadIdle);
        uploads.push_back(std::move(upload));
    }
    if (settings().boolForKey(Keys::CWOPEnabled))
        startCwop();
}

// Leaves cwop null when a check fails, and the other methods read null as switched off. start()
// has reset it beforehand.
void NetworkWiring::startCwop()
{
    callSign = settings().stringForKey(Keys::CWOPCallSign).trimmed().toUpper();
    QString problem;
    QString host;
    quint16 port = 0;
    // The server is parsed only after the call sign has passed, so problem describes the first
    // check that failed.
    if (!AprsWeather::checkCallSign(callSign, &problem) ||
        !AprsUpload::parseServer(settings().stringForKey(Keys::CWOPServer), &host, &port,
                                 &problem)) {
        logError(QStringLiteral("CWOP: %1; readings are not uploaded.").arg(problem));
        return;
    }
    latitude = settings().floatForKey(Keys::CWOPLatitude);
    longitude = settings().floatForKey(Keys::CWOPLongitude);
    // Both coordinates at 0 count as not set. A station on the equator, with latitude 0 and
    // longitude 10, passes.
    if (latitude == 0 && longitude == 0) {
        logError(QStringLiteral("CWOP: the station's position is not set (CWOPLatitude, "
                                "CWOPLongitude); readings are not uploaded."));
        return;
    }
    cwopLocation = int(settings().integerForKey(Keys::CWOPLocation));
    cwop = std::make_unique<AprsUpload>();
    cwop->setServer(host, port);
    connect(cwop.get(), &AprsUpload::idle, this, &NetworkWiring::uploadIdle);
}

// Lets go of the senders at once; finishBeforeQuit() is the way to wait for them.
void NetworkWiring::stop()
{
    started = false;
    uploads.clear();
    cwop.reset();
}

bool NetworkWiring::busy() const
{
    return (cwop && cwop->isBusy()) ||
           std::any_of(uploads.begin(), uploads.end(),
                       [](const Upload &upload) { return upload.sender->isBusy(); });
}

bool NetworkWiring::finishBeforeQuit(std::function<void()> done)
{
    // Cleared before anything else: new readings are then turned away, and a pending restart
    // cannot discard the senders being waited for.
    started = false;
    if (!busy())
        return false;
    whenIdle = std::move(done);
    return true;
}

void NetworkWiring::uploadIdle()
{
    // With two uploads under way, the first idle signal finds busy() still true and returns; the
    // second one goes on.
    if (!whenIdle || busy())
        return;
    // Called once, after this slot has returned to the upload that was last.
    QTimer::singleShot(0, this, [this] {
        // Taking the callback out while calling it means that a second queued call finds nothing
        // to run.
        if (const std::function<void()> done = std::exchange(whenIdle, {}))
            done();
    });
}

void NetworkWiring::settingChanged(const QString &key)
{
    // Matches by the start of the key, so a new setting of one of these networks needs that prefix
    // to take effect without a restart of the program.
    for (const char *prefix : {"WU", "PWSweather", "WOW", "Windy", "CWOP"})
        if (key.startsWith(QLatin1String(prefix))) {
            restartLater.start();
            return;
        }
}

void NetworkWiring::readingStored(int locationIndex, WeatherFetchCycle::ReadingKind kind)
{
    // Only measured readings: the networks keep them as observations.
    if (kind != WeatherFetchCycle::ReadingKind::Full || !started)
        return;
    // Decided first, so that no data manager is looked up for a place that no network uses.
    const bool wanted =
        (cwop && cwopLocation == locationIndex) ||
        std::any_of(uploads.begin(), uploads.end(),
                    [locationIndex](const Upload &u) { return u.locationIndex == locationIndex; });
    NivoDataManager *manager = wanted ? dataManagers(locationIndex) : nullptr;
    if (!manager)
        return;
    // Built once, so that the networks of this place are given the same values.
    const PublishedReading reading = PublishedReadings::latest(*manager, locationIndex);
    for (Upload &upload : uploads)
        if (upload.locationIndex == locationIndex)
            upload.sender->send(upload.request(reading), upload.key);
    if (cwop && cwopLocation == locationIndex)
        cwop->send(AprsWeather::login(callSign),
                   AprsWeather::packet(callSign, latitude, longitude, reading),
                   !AprsWeather::isCwopId(callSign));
}
