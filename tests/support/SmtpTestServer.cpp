/*
 * Runs the Python mail server as a child process and shares a temporary folder with it:
 * certificate and key lie at the top, accepted messages appear as JSON files under out. start()
 * turns the options into arguments and waits for the line that names the port, so port() and url()
 * are of use only after it has returned true. messages() reads files alone and therefore also
 * works after stop().
 */
#include "SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SmtpTestServer::SmtpTestServer()
{
    QDir(dir.path()).mkpath(QStringLiteral("out"));
}

SmtpTestServer::~SmtpTestServer()
{
    // Gives the child a chance to end by itself before the destructor of the QProcess member would
    // kill it.
    stop();
}

bool SmtpTestServer::makeCertificate()
{
    QProcess openssl;
    // The key is written without a passphrase so that the server can load it unattended. The
    // subject alternative names cover the address in url(), which a TLS client compares with the
    // certificate.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   certificateFile(), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

bool SmtpTestServer::start(const Options &options)
{
    QStringList arguments{QStringLiteral(NIVO_SOURCE_DIR "/tests/support/smtp_server.py"),
                          QStringLiteral("--out"), dir.filePath(QStringLiteral("out"))};
    // The certificate must be on disk before the server starts, as its path is one of the
    // arguments.
    if (options.startTls) {
        if (!makeCertificate())
            return false;
        arguments << QStringLiteral("--tls") << certificateFile()
                  << dir.filePath(QStringLiteral("key.pem"));
    }
    if (options.refuseStartTls)
        arguments << QStringLiteral("--refuse-starttls");
    for (const QString &address : options.refuse)
        arguments << QStringLiteral("--refuse") << address;
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--auth") << options.user << options.password;
    if (options.slowSeconds > 0)
        arguments << QStringLiteral("--slow") << QString::number(options.slowSeconds);
    // Errors show up in the test's own output, while standard output stays piped because the port
    // is read from it.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!server.waitForStarted(30000))
        return false;
    QByteArray line;
    // The line may come in pieces. The 30 seconds apply to each wait, not to the whole line.
    while (!line.contains('\n')) {
        if (!server.waitForReadyRead(30000))
            return false;
        line += server.readAll();
    }
    if (!line.startsWith("PORT "))
        return false;
    // "PORT 2525" gives 2525. Text that is no number gives 0, which counts as a failed start.
    serverPort = quint16(line.mid(5).trimmed().toUInt());
    return serverPort != 0;
}

void SmtpTestServer::stop()
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished();
    }
}

QString SmtpTestServer::url() const
{
    return QStringLiteral("smtp://127.0.0.1:%1").arg(serverPort);
}

QList<QJsonObject> SmtpTestServer::messages() const
{
    QList<QJsonObject> found;
    const QDir out(dir.filePath(QStringLiteral("out")));
    // Messages come in the order of their file names. A file that does not parse still adds an
    // empty object.
    for (const QString &name : out.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(out.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            found.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    return found;
}

quint16 SmtpTestServer::unusedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    // The port is left at 0, so the system picks a free one and getsockname() tells which. A
    // failure returns 0.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // Kept bound without listening for the rest of the test: connecting is refused, and no
    // server started meanwhile by this or another test can be given the port.
    if (port == 0)
        ::close(probe);
    return port;
}
