/*
 * Sends one packet per connection, driven by the socket's signals and a single timer. The stage
 * goes from Idle to LoggingIn to Sending and back, and it decides what a signal means: a close
 * while Sending is success, one while LoggingIn is a failure. Both endings pass through
 * startWaiting(), which takes up the waiting packet or emits idle().
 */
#include "AprsUpload.h"

AprsUpload::AprsUpload(QObject *parent) : QObject(parent)
{
    timeLimit.setSingleShot(true);
    timeLimit.setInterval(timeLimitMs);
    connect(&timeLimit, &QTimer::timeout, this, [this] {
        fail(stage == Stage::Sending ? QStringLiteral("the server did not close the connection")
                                     : QStringLiteral("no answer from %1 within %2 seconds")
                                           .arg(host)
                                           .arg(timeLimitMs / 1000));
    });
    connect(&socket, &QTcpSocket::connected, this, [this] { socket.write(login); });
    connect(&socket, &QTcpSocket::readyRead, this, &AprsUpload::readAnswer);
    connect(&socket, &QTcpSocket::disconnected, this, &AprsUpload::closed);
    connect(&socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            return;   // disconnected() follows
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            fail(QStringLiteral("%1 refused the connection").arg(host));
            break;
        case QAbstractSocket::HostNotFoundError:
            fail(QStringLiteral("the server %1 is not known").arg(host));
            break;
        default:
            fail(QStringLiteral("network error %1 with %2").arg(int(error)).arg(host));
        }
    });
}

bool AprsUpload::parseServer(const QString &text, QString *host, quint16 *port, QString *problem)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(u':');
    // Refuses a missing colon (-1) as well as an empty host (0).
    bool ok = colon > 0;
    // Text that is empty or not a number clears ok. The outputs are written only once everything
    // has passed.
    const uint number = ok ? trimmed.mid(colon + 1).toUInt(&ok) : 0;
    const QString name = trimmed.left(colon);
    if (!ok || number == 0 || number > 65535 || name.contains(u'/') || name.contains(u' ')) {
        *problem = QStringLiteral("the APRS-IS server \"%1\" is not host:port (such as "
                                  "cwop.aprs.net:14580)")
                       .arg(text);
        return false;
    }
    *host = name;
    *port = quint16(number);
    return true;
}

void AprsUpload::setServer(const QString &serverHost, quint16 serverPort)
{
    host = serverHost;
    port = serverPort;
}

void AprsUpload::send(const QByteArray &loginLine, const QByteArray &packetLine, bool verifiedLogin)
{
    login = loginLine;
    verified = verifiedLogin;
    if (stage != Stage::Idle) {
        // Replaces a packet that was already waiting: of three sent in quick succession, the first
        // and the third go out.
        waitingPacket = packetLine;
        return;
    }
    packet = packetLine;
    start();
}

void AprsUpload::start()
{
    // The limit covers connecting, login and sending together.
    stage = Stage::LoggingIn;
    timeLimit.start();
    socket.connectToHost(host, port);
}

void AprsUpload::readAnswer()
{
    while (stage == Stage::LoggingIn && socket.canReadLine()) {
        const QByteArray line = socket.readLine(512).trimmed();
        if (!line.startsWith("# logresp"))
            continue;   // the server's greeting
        // The leading space matters: "unverified" contains "verified" but not " verified".
        if (verified && !line.contains(" verified")) {
            fail(QStringLiteral("the server did not accept the passcode of the call sign"));
            return;
        }
        // Set before disconnecting, so that closed() takes the coming disconnect as success.
        // disconnectFromHost() first lets the written packet go out.
        stage = Stage::Sending;
        socket.write(packet);
        socket.disconnectFromHost();
    }
    // Whatever else the server sends is of no interest once the login is answered.
    if (stage != Stage::LoggingIn)
        socket.readAll();
}

void AprsUpload::closed()
{
    // fail() has already dealt with this connection; its abort() can bring the signal here.
    if (stage == Stage::Idle)
        return;
    if (stage == Stage::LoggingIn) {
        fail(QStringLiteral("%1 closed the connection before answering the login").arg(host));
        return;
    }
    timeLimit.stop();
    stage = Stage::Idle;
    health.worked();
    startWaiting();
}

void AprsUpload::fail(const QString &cause)
{
    if (stage == Stage::Idle)
        return;
    timeLimit.stop();
    // Idle must be set before abort(), whose disconnected() would otherwise make closed() report a
    // second failure.
    stage = Stage::Idle;
    socket.abort();
    health.failed(cause);
    startWaiting();
}

void AprsUpload::startWaiting()
{
    if (!waitingPacket) {
        Q_EMIT idle();
        return;
    }
    packet = *waitingPacket;
    waitingPacket.reset();
    // Not from inside the socket's own signal.
    stage = Stage::LoggingIn;
    // The stage is already LoggingIn, so a send() arriving before this runs puts its packet in the
    // queue instead of opening a second connection. Server and login are read when they are used,
    // so the latest ones apply.
    QTimer::singleShot(0, this, [this] {
        timeLimit.start();
        socket.connectToHost(host, port);
    });
}
