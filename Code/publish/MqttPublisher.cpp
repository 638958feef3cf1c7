/*
 * Keeps a libmosquitto client connected to a broker and publishes retained states through it.
 * start() sets the client up, starts the library's loop thread and leaves the first connection to
 * a short-lived thread; from then on the callbacks run on threads other than the caller's.
 * publish() stores the newest payload of each place and sends it only while connected, and
 * connected() sends the stored ones whenever the broker answers. The mutex guards the connection
 * flag, the stored states and the goodbye fields, while settings change only in start(), after
 * stop() has ended the other threads.
 */
#include "MqttPublisher.h"
#include "MqttMessages.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUrl>
#include <chrono>
#include <mosquitto.h>

namespace {
constexpr int keepAliveSeconds = 60;
// At least once: the broker acknowledges each message, and that acknowledgement is what brings
// onPublish(), which stop() waits for.
constexpr int quality = 1;
constexpr std::chrono::seconds goodbyeWait{2};

struct Library
{
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

// The static object sets the library up at the first start() and cleans it up at program exit,
// however many publishers come and go.
void useLibrary()
{
    static Library library;
}
}   // namespace

bool MqttPublisher::parseUrl(const QString &text, Settings *out, QString *problem)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) ||
        url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery()) {
        *problem = QStringLiteral("The MQTT broker \"%1\" is not of the form mqtt://host:port or "
                                  "mqtts://host:port.")
                       .arg(text);
        return false;
    }
    out->tls = scheme == QLatin1String("mqtts");
    out->host = url.host();
    out->port = url.port(out->tls ? 8883 : 1883);
    return true;
}

MqttPublisher::MqttPublisher(QObject *parent) : QObject(parent) {}

MqttPublisher::~MqttPublisher()
{
    stop();
}

void MqttPublisher::start(const Settings &wanted)
{
    stop();
    useLibrary();
    settings = wanted;
    // A broker drops an older client when a new one comes with the same id, so host name and
    // process id keep two running programs apart.
    const QByteArray id = QStringLiteral("nivostat-%1-%2")
                              .arg(QSysInfo::machineHostName())
                              .arg(QCoreApplication::applicationPid())
                              .toUtf8();
    handle = mosquitto_new(id.constData(), true, this);
    if (!handle) {
        report(false, QStringLiteral("MQTT: cannot make a client."));
        return;
    }
    mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(handle, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(handle, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(handle, &MqttPublisher::onPublish);
    // The pause between attempts grows from 2 seconds up to 300.
    mosquitto_reconnect_delay_set(handle, 2, 300, true);
    // The will has to be set before connecting, since it travels with the connect request. The
    // broker publishes it by itself when the connection breaks without a goodbye.
    const QByteArray will = MqttMessages::availabilityTopic(settings.prefix).toUtf8();
    mosquitto_will_set(handle, will.constData(), 7, "offline", quality, true);
    if (!settings.user.isEmpty())
        mosquitto_username_pw_set(handle, settings.user.toUtf8().constData(),
                                  settings.password.toUtf8().constData());
    if (settings.tls) {
        const QByteArray caFile = settings.caFile.toLocal8Bit();
        // Either a file or a directory of certificates is given, the other being null.
        const int code = mosquitto_tls_set(handle, caFile.isEmpty() ? nullptr : caFile.constData(),
                                           caFile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr,
                                           nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS) {
            report(false, QStringLiteral("MQTT: TLS cannot be set up: %1")
                              .arg(QString::fromUtf8(mosquitto_strerror(code))));
            // The loop thread is not running yet, so the client can be destroyed directly; the
            // null handle makes isRunning() false.
            mosquitto_destroy(handle);
            handle = nullptr;
            return;
        }
    }
    mosquitto_loop_start(handle);
    // Off the main thread: connecting looks the broker's name up first.
    const QByteArray host = settings.host.toUtf8();
    const int port = settings.port;
    mosquitto *client = handle;
    starter = std::thread([this, client, host, port] {
        const int code = mosquitto_connect_async(client, host.constData(), port, keepAliveSeconds);
        // A failed first attempt is retried by the loop thread, with its growing pause.
        if (code != MOSQ_ERR_SUCCESS)
            disconnected(code);
    });
}

void MqttPublisher::stop()
{
    if (!handle)
        return;
    // The starter thread uses the client, so it has to end before the client is destroyed below.
    if (starter.joinable())
        starter.join();
    {
        // wait_for() gives the mutex up while it waits, which lets onPublish() in. As goodbyeId is
        // set under the same lock, an early acknowledgement is held back until the id is known and
        // cannot be missed.
        std::unique_lock lock(mutex);
        if (isConnected) {
            goodbyeSent = false;
            // A regular disconnect makes the broker discard the will, so "offline" has to be
            // published here.
            const QByteArray topic = MqttMessages::availabilityTopic(settings.prefix).toUtf8();
            int messageId = -1;
            if (mosquitto_publish(handle, &messageId, topic.constData(), 7, "offline", quality,
                                  true) == MOSQ_ERR_SUCCESS) {
                goodbyeId = messageId;
                goodbye.wait_for(lock, goodbyeWait, [this] { return goodbyeSent; });
            }
        }
        isConnected = false;
    }
    // Without force, mosquitto_loop_stop() waits for the loop thread to end, and that thread ends
    // only after a disconnect; the order of these three calls matters.
    mosquitto_disconnect(handle);
    mosquitto_loop_stop(handle, false);
    mosquitto_destroy(handle);
    handle = nullptr;
}

void MqttPublisher::publish(const PublishedReading &reading)
{
    const QByteArray payload = MqttMessages::statePayload(reading);
    // Storing and testing the flag under one lock leaves no gap: either this call sends the
    // reading, or connected() finds it among the stored states.
    std::lock_guard lock(mutex);
    lastStates.insert(reading.place, payload);
    if (isConnected)
        send(MqttMessages::stateTopic(settings.prefix, reading.place), payload);
}

// Called with the mutex held, or from the connect callback.
void MqttPublisher::send(const QString &topic, const QByteArray &payload, int *messageId)
{
    mosquitto_publish(handle, messageId, topic.toUtf8().constData(), int(payload.size()),
                      payload.constData(), quality, true);
}

void MqttPublisher::onConnect(mosquitto *, void *self, int code)
{
    static_cast<MqttPublisher *>(self)->connected(code);
}

void MqttPublisher::onDisconnect(mosquitto *, void *self, int code)
{
    static_cast<MqttPublisher *>(self)->disconnected(code);
}

void MqttPublisher::onPublish(mosquitto *, void *self, int messageId)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    std::lock_guard lock(publisher->mutex);
    if (messageId == publisher->goodbyeId) {
        publisher->goodbyeSent = true;
        publisher->goodbye.notify_all();
    }
}

void MqttPublisher::connected(int code)
{
    if (code != 0) {
        report(false, QStringLiteral("MQTT: the broker %1 refused the connection: %2")
                          .arg(settings.host, QString::fromUtf8(mosquitto_connack_string(code))));
        return;
    }
    {
        std::lock_guard lock(mutex);
        isConnected = true;
        send(MqttMessages::availabilityTopic(settings.prefix), QByteArrayLiteral("online"));
        if (settings.discovery) {
            for (const auto &[place, name] : settings.places)
                for (const MqttMessages::Message &message : MqttMessages::discovery(
                         settings.prefix, settings.discoveryPrefix, place, name))
                    send(message.topic, message.payload);
        }
        // The stored states outlive stop(), so a restart sends the last reading of each place
        // again.
        for (auto state = lastStates.cbegin(); state != lastStates.cend(); ++state)
            send(MqttMessages::stateTopic(settings.prefix, state.key()), state.value());
    }
    report(true, QStringLiteral("MQTT: connected to %1.").arg(settings.host));
}

void MqttPublisher::disconnected(int code)
{
    {
        std::lock_guard lock(mutex);
        isConnected = false;
    }
    if (code == MOSQ_ERR_SUCCESS)   // our own disconnect
        return;
    report(false, QStringLiteral("MQTT: no connection to the broker %1 (%2); trying again.")
                      .arg(settings.host, QString::fromUtf8(mosquitto_strerror(code))));
}

// From any thread; the log hears of it on the main thread, each cause once.
void MqttPublisher::report(bool up, const QString &text)
{
    QMetaObject::invokeMethod(
        this,
        [this, up, text] {
            // Only this queued call, on the object's own thread, touches lastProblem, so it needs
            // no mutex. A success clears it, and the same cause is then reported anew.
            if (!up && lastProblem == text)
                return;
            lastProblem = up ? QString() : text;
            Q_EMIT connectionChanged(up, text);
        },
        Qt::QueuedConnection);
}
