/*
 * Keeps an MQTT publisher in step with the settings and passes measured readings to it. start()
 * reads the settings afresh and replaces the running connection, while changes to related settings
 * lead back to start() through a timer. The started flag says that publishing may run, not that it
 * does: it is set even when the MQTT setting is off, so that switching the setting on later brings
 * up the connection.
 */
#include "MqttWiring.h"
#include "PublishedReadings.h"
#include "base/LogManager.h"
#include "datastore/NivoDataManager.h"
#include "platform/SecretStore.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

MqttWiring::MqttWiring(DataManagerLookup managers, QObject *parent)
    : QObject(parent), dataManagers(std::move(managers))
{
    // With an interval of 0 the timer fires once control is back in the event loop. Starting it
    // again while it is pending still gives one timeout, so a URL and a user written together
    // cause one restart.
    restartLater.setSingleShot(true);
    restartLater.setInterval(0);
    connect(&restartLater, &QTimer::timeout, this, [this] {
        // A restart may still be pending when stop() is called; this test keeps it from connecting
        // again.
        if (started)
            start();
    });
    connect(&publisher, &MqttPublisher::connectionChanged, this,
            [](bool connected, const QString &text) {
                if (connected)
                    logEntry(text);
                else
                    logWarning(text);
            });
    connect(SettingsStore::sharedInstance(), &SettingsStore::changed, this,
            &MqttWiring::settingChanged);
}

MqttWiring::~MqttWiring() = default;

void MqttWiring::start()
{
    started = true;
    // Comes before the test of the setting, so that switching MQTT off ends the running
    // connection.
    publisher.stop();
    SettingsStore *settings = SettingsStore::sharedInstance();
    if (!settings->boolForKey(Keys::MQTTEnabled))
        return;
    MqttPublisher::Settings wanted;
    QString problem;
    if (!MqttPublisher::parseUrl(settings->stringForKey(Keys::MQTTURL), &wanted, &problem)) {
        logError(problem + QStringLiteral(" Readings are not published."));
        return;
    }
    wanted.user = settings->stringForKey(Keys::MQTTUser).trimmed();
    if (!wanted.user.isEmpty()) {
        QString error;
        // An unreadable password gives a warning and the start goes on, unlike an unusable URL,
        // which ends it.
        if (!SecretStore::readPassword(QString::fromLatin1(SecretStore::mqttAccount),
                                       &wanted.password, &error))
            logWarning(QStringLiteral("MQTT: the password of %1 cannot be read (%2); store it "
                                      "with: nivostat password mqtt")
                           .arg(wanted.user, error));
    }
    wanted.caFile = qEnvironmentVariable("NIVO_MQTT_CA_FILE");
    const QString prefix = settings->stringForKey(Keys::MQTTTopicPrefix).trimmed();
    // An empty setting leaves the prefix that the Settings object came with.
    if (!prefix.isEmpty())
        wanted.prefix = prefix;
    wanted.discovery = settings->boolForKey(Keys::MQTTDiscovery);
    const QString discoveryPrefix = settings->stringForKey(Keys::MQTTDiscoveryPrefix).trimmed();
    if (!discoveryPrefix.isEmpty())
        wanted.discoveryPrefix = discoveryPrefix;
    // Names and in-use flags are copied here, which is why a changed Location key needs a restart.
    // Index 0 is published as place 1.
    for (int index = 0; index < 3; ++index)
        if (settings->boolForKey(Keys::LocationInUse.ofIndex(index)))
            wanted.places.append(
                {index + 1, settings->stringForKey(Keys::Location.ofIndex(index))});
    publisher.start(wanted);
}

void MqttWiring::stop()
{
    started = false;
    publisher.stop();
}

void MqttWiring::settingChanged(const QString &key)
{
    if (key.startsWith(QLatin1String("MQTT")) || key.startsWith(QLatin1String("Location")))
        restartLater.start();
}

void MqttWiring::readingStored(int locationIndex, WeatherFetchCycle::ReadingKind kind)
{
    // Only what was measured leaves the program: a reading made up from the last one, or
    // across a gap, is not news for another system.
    if (kind != WeatherFetchCycle::ReadingKind::Full || !publisher.isRunning())
        return;
    NivoDataManager *manager = dataManagers(locationIndex);
    if (!manager)
        return;
    publisher.publish(PublishedReadings::latest(*manager, locationIndex));
}
