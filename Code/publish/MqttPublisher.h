#pragma once
#include "PublishedReading.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mosquitto;

// Publishes each place's readings to an MQTT broker, with Home Assistant discovery. The
// network work runs on libmosquitto's own thread, so a broker that is slow or down never holds
// the program: a reading is kept and sent once the broker answers again (retained, the newest
// only), reconnecting with a growing pause.
class MqttPublisher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MqttPublisher)
public:
    struct Settings
    {
        QString host;
        int port = 1883;
        bool tls = false;
        QString caFile;   // the certificates to trust for TLS; empty: the system's
        QString user;
        QString password;
        QString prefix = QStringLiteral("nivostat");
        bool discovery = true;
        QString discoveryPrefix = QStringLiteral("homeassistant");
        QList<QPair<int, QString>> places;   // number, name of each place in use
    };

    // Reads mqtt://host[:port] or mqtts://host[:port]; false with *problem naming what is wrong.
    static bool parseUrl(const QString &url, Settings *settings, QString *problem);

    explicit MqttPublisher(QObject *parent = nullptr);
    ~MqttPublisher() override;

    void start(const Settings &settings);
    // Says "offline" and disconnects, waiting at most a moment for the broker.
    void stop();
    void publish(const PublishedReading &reading);
    bool isRunning() const { return handle != nullptr; }

Q_SIGNALS:
    // A change of the connection worth a log entry: each cause once, and the recovery.
    void connectionChanged(bool connected, const QString &text);

private:
    static void onConnect(mosquitto *client, void *self, int code);
    static void onDisconnect(mosquitto *client, void *self, int code);
    static void onPublish(mosquitto *client, void *self, int messageId);
    void connected(int code);   // on libmosquitto's thread
    void disconnected(int code);
    void report(bool up, const QString &text);
    void send(const QString &topic, const QByteArray &payload, int *messageId = nullptr);

    mosquitto *handle = nullptr;
    Settings settings;
    std::thread starter;   // the first connection, whose name look-up may take a while
    std::mutex mutex;      // guards what both threads touch below
    QHash<int, QByteArray> lastStates;
    bool isConnected = false;
    QString lastProblem;
    int goodbyeId = -1;
    bool goodbyeSent = false;
    std::condition_variable goodbye;
};
