/*
 * Runs a fixed series of checks on the decoders, the data folder, the settings and the mail, web
 * and weather services, and prints each finding as it is made. One Report is handed through all of
 * them; its problem count decides the closing line and the exit code, while notes leave both
 * alone. The checks read the shared settings store themselves and pass no results to one another.
 * Connections to the configured servers are tried only with --online. A run is not purely reading:
 * it makes the decoders' working folder and briefly writes a temporary file into the data folder.
 */
#include "DoctorCommand.h"
#include "CommandOutput.h"
#include "WeatherNetworks.h"
#include "base/NivoPaths.h"
#include "datastore/MonthFileReader.h"
#include "notify/MailTransportSettings.h"
#include "platform/SecretStore.h"
#include "platform/SerialPort.h"
#include "publish/AprsUpload.h"
#include "publish/AprsWeather.h"
#include "publish/MqttPublisher.h"
#include "settings/SettingValidation.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/WebFolder.h"
#include "sources/DecoderIdentityScan.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QUrl>

namespace {
// Handed to the scan in milliseconds; the time-out message divides it by 1000 and so speaks of 10
// seconds.
constexpr int decoderTimeLimitMs = 10000;
// Applies to each server on its own, so three unreachable servers can hold up an --online run for
// half a minute.
constexpr int connectTimeLimitMs = 10000;
// Below this the history of a few more months would not fit.
constexpr qint64 lowDiskBytes = 200LL * 1024 * 1024;

// The findings, printed as they come so that a slow check shows where it is.
class Report
{
public:
    void ok(const QString &text) { line(QStringLiteral("ok       "), text); }
    void note(const QString &text) { line(QStringLiteral("note     "), text); }
    // The only kind of finding that is counted: a single call makes the command end with 1 instead
    // of 0.
    void problem(const QString &text)
    {
        ++problems;
        line(QStringLiteral("PROBLEM  "), text);
    }
    int problemCount() const { return problems; }

private:
    // The three marks are padded to nine characters each, so that the texts line up in one column.
    static void line(const QString &mark, const QString &text)
    {
        CommandOutput::print(mark + text + u'\n');
    }
    int problems = 0;
};

SettingsStore &settings()
{
    return *SettingsStore::sharedInstance();
}

// Gives the places as numbers from 1 to 3, the form that ofNumber takes for the settings keys.
QList<int> placesInUse()
{
    QList<int> places;
    for (int place = 1; place <= 3; ++place)
        if (settings().boolForKey(Keys::LocationInUse.ofNumber(place)))
            places.append(place);
    return places;
}

// Climbs from a path to the first ancestor that exists: for /a/b/c with only /a present it gives
// /a. The stop at the root ends the loop. It lets a folder that is not made yet be judged by the
// one it would be made in.
QString nearestExistingFolder(QString path)
{
    while (!QFileInfo(path).exists() && path != QDir::rootPath())
        path = QFileInfo(path).absolutePath();
    return path;
}

// Starts every executable in the decoder folder, collects the names they give for themselves, and
// then compares the names set for the places in use with those answers.
void checkDecoders(Report &report)
{
    const QString folder = NivoPaths::decoderDir();
    QStringList executables;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (info.isExecutable() && !info.fileName().startsWith(u'.'))
            executables.append(info.fileName());
    // Returning here leaves one finding instead of a further one for every decoder name set for a
    // place.
    if (executables.isEmpty()) {
        report.problem(QStringLiteral("No decoder is installed in %1: no weather can be fetched.")
                           .arg(folder));
        return;
    }
    // The decoders run in the cache's working folder, which a fresh profile has not made yet.
    QDir().mkpath(NivoPaths::decoderWorkingDir());
    DecoderIdentityScan scan(folder, executables, NivoPaths::decoderWorkingDir(),
                             decoderTimeLimitMs);
    // The scan reports its end by a signal, so a local event loop waits for it. The connection is
    // made before start so that an early end is not missed.
    QEventLoop loop;
    QObject::connect(&scan, &DecoderIdentityScan::finished, &loop, &QEventLoop::quit);
    scan.start();
    // A scan that ended within start has already sent its signal; entering the loop then would
    // wait for a quit that does not come again.
    if (scan.isRunning())
        loop.exec();

    // Captures what stands between the quotes: an answer with decodername: "Abc" gives Abc. Spaces
    // after the colon are optional.
    static const QRegularExpression nameLine(QStringLiteral("decodername:\\s*\"([^\"]*)\""));
    QStringList answered;
    for (const DecoderIdentityScan::Answer &answer : scan.answers()) {
        // The order of the tests below matters: a program that did not start or ran out of time is
        // reported as such, whatever output it left. Only one that passes all three tests counts
        // as answering.
        const QRegularExpressionMatch match = nameLine.match(answer.output);
        if (!answer.startError.isEmpty())
            report.problem(QStringLiteral("The decoder %1 cannot be started: %2")
                               .arg(answer.fileName, answer.startError));
        else if (answer.timedOut)
            report.problem(QStringLiteral("The decoder %1 did not answer within %2 seconds.")
                               .arg(answer.fileName)
                               .arg(decoderTimeLimitMs / 1000));
        else if (!match.hasMatch())
            report.problem(
                QStringLiteral("The program %1 in the decoder folder does not answer as a decoder.")
                    .arg(answer.fileName));
        else
            answered.append(match.captured(1));
    }
    if (!answered.isEmpty())
        report.ok(
            QStringLiteral("Decoders answering: %1.").arg(answered.join(QStringLiteral(", "))));

    // Each place can name up to three decoders and empty names are skipped. The comparison is
    // exact, so a difference in upper or lower case counts as not installed.
    for (const int place : placesInUse()) {
        for (const Keys::PlaceKeys<StringKey> &decoder :
             {Keys::LocationDecoderName, Keys::LocationDecoderName2, Keys::LocationDecoderName3}) {
            const QString name = settings().stringForKey(decoder.ofNumber(place));
            if (!name.isEmpty() && !answered.contains(name))
                report.problem(
                    QStringLiteral("Place %1 (%2) uses the decoder \"%3\", which is not installed "
                                   "or does not answer.")
                        .arg(place)
                        .arg(settings().stringForKey(Keys::Location.ofNumber(place)), name));
        }
    }
}

// Looks at two things: whether the data folder can be written or made, and how much room its disk
// has. The second is done even when the first found a problem.
void checkDataFolder(Report &report)
{
    const QString data = NivoPaths::nivoDataDir();
    if (!QFileInfo(data).isDir()) {
        // A missing folder is normal in a fresh profile, so it is a problem only when the nearest
        // existing folder above it is not writable.
        const QString parent = nearestExistingFolder(data);
        if (QFileInfo(parent).isWritable())
            report.note(QStringLiteral("No history yet: %1 is made at the first start.").arg(data));
        else
            report.problem(
                QStringLiteral("%1 cannot be made: %2 is not writable.").arg(data, parent));
    } else {
        // Creating a file is a truer test than reading permission bits, since it also fails on a
        // full or read-only disk. Qt replaces the XXXXXX with a unique ending and deletes the file
        // when probe goes out of scope.
        QTemporaryFile probe(data + QStringLiteral("/.doctor-XXXXXX"));
        if (probe.open())
            report.ok(QStringLiteral("The data folder %1 is writable.").arg(data));
        else
            report.problem(QStringLiteral("The data folder %1 is not writable: %2")
                               .arg(data, probe.errorString()));
    }

    // Asked of an existing folder, because the data folder may not have been made yet and a path
    // that does not exist belongs to no mounted disk.
    const QStorageInfo disk(nearestExistingFolder(data));
    const qint64 free = disk.bytesAvailable();
    const QString freeText = QStringLiteral("%1 MB").arg(free / (1024 * 1024));
    // A negative number means that the free space is unknown, and then nothing is said. The limit
    // is 209715200 bytes: exactly that much is ok and prints 200 MB, one byte less is a problem
    // and prints 199 MB, as the division rounds down.
    if (free >= 0 && free < lowDiskBytes)
        report.problem(QStringLiteral("Only %1 free on the disk of %2.").arg(freeText, data));
    else if (free >= 0)
        report.ok(QStringLiteral("%1 free on the disk of the data folder.").arg(freeText));
}

// Loads every month file below the data folder through the reader and judges it by the status that
// comes back, so the time this takes grows with the length of the history.
void checkMonthFiles(Report &report)
{
    const QString data = NivoPaths::nivoDataDir();
    // Silent, because checkDataFolder has already spoken about a missing folder.
    if (!QFileInfo(data).isDir())
        return;
    int read = 0;
    int damaged = 0;
    QDirIterator files(data, {QStringLiteral("*_Nivo_Data.xml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        switch (MonthFileReader::loadDictionary(path).status) {
        case MonthReadStatus::Ok:
            ++read;
            break;
        // The iterator has just listed this file, so Missing counts as damage here and not as a
        // month without data.
        case MonthReadStatus::Missing:
            ++damaged;
            report.problem(QStringLiteral("The month file %1 cannot be opened.").arg(path));
            break;
        case MonthReadStatus::Empty:
            ++damaged;
            report.problem(QStringLiteral("The month file %1 is empty.").arg(path));
            break;
        case MonthReadStatus::Rejected:
            ++damaged;
            report.problem(
                QStringLiteral("The month file %1 is damaged and cannot be read.").arg(path));
            break;
        }
    }
    // Printed only when no file failed, since each damaged one has its own line above. A folder
    // without month files gives "0 read, none damaged".
    if (damaged == 0)
        report.ok(QStringLiteral("Month files: %1 read, none damaged.").arg(read));
}

// Reads the password only to learn whether that works; its value is not printed. The advice uses
// the service's name in lower case, so SMTP leads to "nivostat password smtp".
void checkPassword(Report &report, const char *account, const QString &what)
{
    QString password;
    QString error;
    if (SecretStore::readPassword(QString::fromLatin1(account), &password, &error))
        report.ok(QStringLiteral("The %1 password is in the secret store.").arg(what));
    else
        report.problem(QStringLiteral("The %1 password cannot be read from the secret store (%2); "
                                      "store it with: nivostat password %3")
                           .arg(what, error, what.toLower()));
}

// Opens a plain TCP connection and drops it again when the socket goes out of scope. "Answers"
// therefore means that the port accepted a connection; no login is tried and no protocol is
// spoken.
void checkConnection(Report &report, const QString &what, const QUrl &url, int defaultPort)
{
    if (url.host().isEmpty()) {
        report.problem(
            QStringLiteral("The %1 server \"%2\" names no host.").arg(what, url.toString()));
        return;
    }
    QTcpSocket socket;
    // A port written in the URL wins, and defaultPort is used only when there is none.
    socket.connectToHost(url.host(), quint16(url.port(defaultPort)));
    // Blocks until the connection stands, fails or the time limit is over, so this function needs
    // no event loop.
    if (socket.waitForConnected(connectTimeLimitMs))
        report.ok(QStringLiteral("The %1 server %2 answers.").arg(what, url.host()));
    else
        report.problem(QStringLiteral("The %1 server %2 cannot be reached: %3")
                           .arg(what, url.host(), socket.errorString()));
}

// A server setting written with or without its scheme.
QUrl serverUrl(const QString &text, const QString &defaultScheme)
{
    return QUrl::fromUserInput(
        text.contains(QStringLiteral("://")) ? text : defaultScheme + QStringLiteral("://") + text);
}

// Checks the addresses first and then the way the mail leaves, by a local program or by a server.
// Without an address the way is not looked at.
void checkMail(Report &report, bool online)
{
    QStringList addresses;
    for (const StringKey key : {Keys::Email1, Keys::Email2}) {
        const QString address = settings().stringForKey(key).trimmed();
        if (address.isEmpty())
            continue;
        addresses.append(address);
        // The setting is already trimmed, so this finds line breaks in the middle; in a mail one
        // would end the header line that holds the address. A faulty address stays in the list and
        // the checks go on.
        if (!address.contains(u'@') || address.contains(u'\n') || address.contains(u'\r'))
            report.problem(
                QStringLiteral("The e-mail address \"%1\" is not an address.").arg(address));
    }
    if (addresses.isEmpty()) {
        report.note(QStringLiteral("No e-mail address is set: alerts and reports are not mailed."));
        return;
    }
    MailTransportSettings transport;
    QString problem;
    // read explains a failure in its own words, which are passed on as the finding.
    if (!MailTransportSettings::read(settings(), &transport, &problem)) {
        report.problem(problem);
        return;
    }
    // A local mail program needs neither server nor password here, so this branch returns before
    // those checks.
    if (transport.transport == MailTransportSettings::Transport::Sendmail) {
        if (QFileInfo(transport.sendmailPath).isExecutable())
            report.ok(QStringLiteral("Mail goes through %1.").arg(transport.sendmailPath));
        else
            report.problem(QStringLiteral("Mail is set to go through %1, which is not installed.")
                               .arg(transport.sendmailPath));
        return;
    }
    report.ok(QStringLiteral("Mail goes to %1 through %2.")
                  .arg(addresses.join(QStringLiteral(", ")), transport.server));
    // The password is looked for only when a user name is set; without one its absence is no
    // fault.
    if (!transport.user.isEmpty())
        checkPassword(report, SecretStore::smtpAccount, QStringLiteral("SMTP"));
    if (online) {
        // The default port follows the scheme: 465 for smtps, otherwise 25. A port in the server
        // setting overrides both.
        const QUrl url = serverUrl(transport.server, QStringLiteral("smtp"));
        checkConnection(report, QStringLiteral("mail"), url,
                        url.scheme() == QLatin1String("smtps") ? 465 : 25);
    }
}

// The master switch covers everything below: while it is off, neither the uploads nor the web cam
// are checked, even if their own switches are on.
void checkWeb(Report &report, bool online)
{
    if (!settings().boolForKey(Keys::webPageMasterSwitch)) {
        report.note(QStringLiteral("Web pages are off."));
        return;
    }
    const QString folder = webBaseFolder();
    // The folder need not exist yet; what counts is whether the nearest existing folder can be
    // written. An empty setting is passed over.
    if (!folder.isEmpty() && !QFileInfo(nearestExistingFolder(folder)).isWritable())
        report.problem(QStringLiteral("The web folder %1 cannot be written.").arg(folder));

    if (settings().boolForKey(Keys::FTPEnabled)) {
        const QString server = settings().stringForKey(Keys::FTPURL).trimmed();
        const QString user = settings().stringForKey(Keys::FTPUser).trimmed();
        // This text stands for a setting without a value, so it is treated like an empty one for
        // both the server and the user.
        const QString unset = QStringLiteral("Not Set");
        if (server.isEmpty() || server == unset)
            report.problem(QStringLiteral("Uploads are on but no FTP server is set (FTPURL)."));
        if (user.isEmpty() || user == unset)
            report.problem(QStringLiteral("Uploads are on but no FTP user is set (FTPUser)."));
        // Needs only the server: a missing user is reported above and does not keep the password
        // and the connection from being checked.
        if (!server.isEmpty() && server != unset) {
            checkPassword(report, SecretStore::ftpAccount, QStringLiteral("FTP"));
            if (online) {
                // Without a port in the setting sftp gives 22, ftps 990 and anything else 21, so
                // "host" is tried on 21 and "host:2121" on 2121.
                const QUrl url = serverUrl(server, QStringLiteral("ftp"));
                checkConnection(report, QStringLiteral("upload"), url,
                                url.scheme() == QLatin1String("sftp")   ? 22
                                : url.scheme() == QLatin1String("ftps") ? 990
                                                                        : 21);
            }
        }
    }

    if (settings().boolForKey(Keys::webCamEnabled)) {
        // A remote camera is judged by its setting alone and is not contacted, even with --online.
        // For a local one the QDir::System filter is needed, because device nodes are not regular
        // files and QDir::Files would leave them out.
        if (settings().boolForKey(Keys::remoteWebCam)) {
            if (settings().stringForKey(Keys::remoteWebCamURL).trimmed().isEmpty())
                report.problem(QStringLiteral("The remote web cam is on but has no address."));
        } else if (QDir(QStringLiteral("/dev"))
                       .entryList({QStringLiteral("video*")}, QDir::System)
                       .isEmpty()) {
            report.problem(QStringLiteral("The web cam is on but no camera is plugged in "
                                          "(no /dev/video device)."));
        } else {
            report.ok(QStringLiteral("A camera is present for the web cam."));
        }
    }
}

// Says nothing at all when publishing is off. Otherwise the broker's URL must parse before
// anything else is checked, since host and port come from it.
void checkMqtt(Report &report, bool online)
{
    if (!settings().boolForKey(Keys::MQTTEnabled))
        return;
    MqttPublisher::Settings broker;
    QString problem;
    if (!MqttPublisher::parseUrl(settings().stringForKey(Keys::MQTTURL), &broker, &problem)) {
        report.problem(problem);
        return;
    }
    report.ok(QStringLiteral("Readings are published to the MQTT broker %1:%2.")
                  .arg(broker.host)
                  .arg(broker.port));
    if (!settings().stringForKey(Keys::MQTTUser).trimmed().isEmpty())
        checkPassword(report, SecretStore::mqttAccount, QStringLiteral("MQTT"));
    if (online) {
        // The URL carries the host alone, so checkConnection finds no port in it and falls back on
        // the broker's port given as the default.
        QUrl url;
        url.setHost(broker.host);
        checkConnection(report, QStringLiteral("MQTT"), url, broker.port);
    }
}

// Goes through the networks that share the HTTP settings in a loop and then treats CWOP apart, as
// it has a call sign, a position and a host with a port in place of a URL.
void checkNetworks(Report &report, bool online)
{
    const auto placeInUse = [&report](const QString &what, IndexKey key) {
        // The setting counts places from 0 while the place keys count from 1: a stored 0 means
        // place 1, a stored 2 means place 3.
        const int place = int(settings().integerForKey(key)) + 1;
        if (!settings().boolForKey(Keys::LocationInUse.ofNumber(place)))
            report.problem(QStringLiteral("%1 uploads the readings of place %2, which is not in "
                                          "use (%3).")
                               .arg(what)
                               .arg(place)
                               .arg(key.string()));
    };
    for (const HttpNetwork &network : httpNetworks()) {
        if (!settings().boolForKey(network.enabled))
            continue;
        const QString name = QString::fromLatin1(network.name);
        const QString url = settings().stringForKey(network.url).trimmed();
        // An empty text means that the URL is acceptable; the connection test further down relies
        // on this.
        const QString problem =
            SettingValidation::url(url, {QStringLiteral("http"), QStringLiteral("https")}, false);
        if (!problem.isEmpty())
            report.problem(QStringLiteral("%1: %2 (%3).").arg(name, problem, network.url.string()));
        // A network without a station setting has an invalid key here and is not asked for one.
        if (network.stationId.isValid() &&
            settings().stringForKey(network.stationId).trimmed().isEmpty())
            report.problem(QStringLiteral("%1 uploads are on but no station is set (%2).")
                               .arg(name, network.stationId.string()));
        placeInUse(name, network.location);
        QString key;
        QString error;
        // Not done through checkPassword, because the word for the password command comes from the
        // network's own entry and not from its name in lower case.
        if (SecretStore::readPassword(QString::fromLatin1(network.account), &key, &error))
            report.ok(QStringLiteral("The %1 station key is in the secret store.").arg(name));
        else
            report.problem(QStringLiteral("The %1 station key cannot be read from the secret "
                                          "store (%2); store it with: nivostat password %3")
                               .arg(name, error, QString::fromLatin1(network.password)));
        // A URL that was refused above is not tried, which would only add a second finding for the
        // same fault.
        if (online && problem.isEmpty()) {
            const QUrl address(url);
            checkConnection(report, name, address,
                            address.scheme() == QLatin1String("https") ? 443 : 80);
        }
    }
    // May return early only because CWOP is the last part; a check added below would be skipped
    // whenever CWOP is off.
    if (!settings().boolForKey(Keys::CWOPEnabled))
        return;
    QString problem;
    if (!AprsWeather::checkCallSign(settings().stringForKey(Keys::CWOPCallSign), &problem))
        report.problem(QStringLiteral("CWOP: %1.").arg(problem));
    // Only both values at zero count as unset. A station on the equator or on the zero meridian
    // has one zero and passes.
    if (settings().floatForKey(Keys::CWOPLatitude) == 0 &&
        settings().floatForKey(Keys::CWOPLongitude) == 0)
        report.problem(QStringLiteral("CWOP uploads are on but the station's position is not set "
                                      "(CWOPLatitude, CWOPLongitude)."));
    placeInUse(QStringLiteral("CWOP"), Keys::CWOPLocation);
    QString host;
    quint16 port = 0;
    // host and port hold usable values only after parseServer succeeds, so the connection is tried
    // in the other branch alone.
    if (!AprsUpload::parseServer(settings().stringForKey(Keys::CWOPServer), &host, &port,
                                 &problem)) {
        report.problem(QStringLiteral("CWOP: %1.").arg(problem));
    } else {
        report.ok(QStringLiteral("Readings go to CWOP through %1:%2.").arg(host).arg(port));
        if (online) {
            QUrl url;
            url.setHost(host);
            checkConnection(report, QStringLiteral("APRS-IS"), url, port);
        }
    }
}

// A filter that is off is a note, since that is a permitted choice. One that is on needs all three
// limits above zero.
void checkSpikeFilter(Report &report)
{
    if (!settings().boolForKey(Keys::spikeFilterEnabled)) {
        report.note(QStringLiteral("The spike filter is off: a faulty sensor's jumps are stored "
                                   "as measured and can set records and raise alerts."));
        return;
    }
    const float temperature = settings().floatForKey(Keys::spikeTemperatureChange);
    const float pressure = settings().floatForKey(Keys::spikePressureChange);
    const float windspeed = settings().floatForKey(Keys::spikeWindspeedChange);
    for (const float limit : {temperature, pressure, windspeed}) {
        // Written as a negation so that a value that is not a number is caught too, as every
        // comparison with it is false. The first bad limit ends the check, so several give one
        // finding.
        if (!(limit > 0)) {
            report.problem(QStringLiteral("A spike filter limit is not above zero: every change "
                                          "of that quantity is refused."));
            return;
        }
    }
    report.ok(QStringLiteral("The spike filter refuses changes over %1 \u00b0C, %2 hPa or %3 km/h "
                             "per 15 minutes.")
                  .arg(double(temperature))
                  .arg(double(pressure))
                  .arg(double(windspeed)));
}

// Runs only when at least one of the ice, rain and sky alerts asks for a text message; otherwise
// the missing numbers and modem do not matter.
void checkSms(Report &report)
{
    bool wanted = false;
    for (const BoolKey key : {Keys::iceAlertSMS, Keys::rainAlertSMS, Keys::skyAlertSMS})
        wanted = wanted || settings().boolForKey(key);
    if (!wanted)
        return;
    // Fewer than two characters counts as unset, so a lone "+" is reported just like an empty
    // number.
    if (settings().stringForKey(Keys::SMSCentreNumber).trimmed().size() < 2)
        report.problem(QStringLiteral("Text messages are asked for but the message centre's "
                                      "number is not set."));
    if (settings().stringForKey(Keys::SMSTelNumber).trimmed().size() < 2)
        report.problem(QStringLiteral("Text messages are asked for but the mobile number is not "
                                      "set."));
    const QString configured = settings().stringForKey(Keys::SMSModemDevice).trimmed();
    const QString device = SerialPort::findModemDevice(configured);
    // A modem that is set but absent is named first, whatever findModemDevice gave back, so that
    // the user sees which setting is meant.
    if (!configured.isEmpty() && !QFileInfo::exists(configured))
        report.problem(QStringLiteral("The modem %1 is not there.").arg(configured));
    else if (device.isEmpty())
        report.problem(QStringLiteral("Text messages are asked for but no modem is plugged in."));
    else
        report.ok(QStringLiteral("The modem is %1.").arg(device));
}
}   // namespace

const char *const DoctorCommand::usage = "[--online]";
const char *const DoctorCommand::summary =
    "check the profile and the machine and say what is wrong; --online also tries the servers";

// Goes through the arguments before anything is printed or checked, so a wrong one gives 2 and no
// findings. Repeating --online does no harm.
int DoctorCommand::run(const QStringList &arguments)
{
    bool online = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--online")) {
            online = true;
        } else {
            CommandOutput::fail("doctor", QStringLiteral("unknown argument '%1'").arg(argument));
            return 2;
        }
    }
    CommandOutput::print(QStringLiteral("Checking the profile in %1\n").arg(NivoPaths::dataHome()));
    Report report;
    checkDecoders(report);
    checkDataFolder(report);
    checkMonthFiles(report);
    checkSpikeFilter(report);
    checkMail(report, online);
    checkSms(report);
    checkWeb(report, online);
    checkMqtt(report, online);
    checkNetworks(report, online);
    // Notes are not counted, so "All is well" can follow a list that contains some.
    if (report.problemCount() == 0) {
        CommandOutput::print(QStringLiteral("All is well.\n"));
        return 0;
    }
    CommandOutput::print(report.problemCount() == 1
                             ? QStringLiteral("1 problem found.\n")
                             : QStringLiteral("%1 problems found.\n").arg(report.problemCount()));
    return 1;
}
