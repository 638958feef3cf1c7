#pragma once
#include "UploadHealth.h"

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

// Sends CWOP packets to an APRS-IS server: connects, logs in, waits for the server's login
// answer, sends the packet and closes, all within the time limit and without waiting on the
// caller's thread. While one is under way only the newest next packet waits.
class AprsUpload final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AprsUpload)
public:
    static constexpr int timeLimitMs = 20000;

    explicit AprsUpload(QObject *parent = nullptr);

    // host:port; false with *problem when it is not one.
    static bool parseServer(const QString &text, QString *host, quint16 *port, QString *problem);

    void setServer(const QString &host, quint16 port);
    void send(const QByteArray &login, const QByteArray &packet, bool verifiedLogin);
    bool isBusy() const { return stage != Stage::Idle; }

Q_SIGNALS:
    // The last packet is sent or has failed, and none waits.
    void idle();

private:
    void start();
    void readAnswer();
    void closed();
    void fail(const QString &cause);
    void startWaiting();

    enum class Stage
    {
        Idle,
        LoggingIn,
        Sending
    };

    QTcpSocket socket;
    QTimer timeLimit;
    UploadHealth health{QStringLiteral("CWOP")};
    QString host;
    quint16 port = 14580;
    Stage stage = Stage::Idle;
    QByteArray login, packet;
    bool verified = false;
    std::optional<QByteArray> waitingPacket;
};
