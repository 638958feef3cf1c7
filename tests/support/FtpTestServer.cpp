/*
 * Runs the Python FTP script as a child process on loopback and tells a test where to reach it.
 * The constructor turns the mode into command-line arguments, starts the script and blocks until
 * it has printed its first line, which carries the port. The served files and the list of received
 * names live in a temporary folder that goes with the object. The destructor ends the process
 * through stop.
 */
#include "FtpTestServer.h"

#include <QDir>
#include <QFile>

QString FtpTestServer::scriptPath()
{
    return QStringLiteral(NIVO_SOURCE_DIR) + QStringLiteral("/tests/support/ftp_server.py");
}

FtpTestServer::FtpTestServer(Mode serverMode, int onPort, const QString &about) : mode(serverMode)
{
    QDir().mkpath(root());
    QStringList arguments = {scriptPath(), QStringLiteral("--port"), QString::number(onPort)};
    if (mode == Mode::Silent) {
        arguments << QStringLiteral("--silent");
    } else {
        arguments << QStringLiteral("--root") << root() << QStringLiteral("--user") << user()
                  << QStringLiteral("--password") << password() << QStringLiteral("--received")
                  << dir.path() + QStringLiteral("/received.txt");
    }
    if (mode == Mode::Stall)
        arguments << QStringLiteral("--stall") << about;
    if (mode == Mode::Full)
        arguments << QStringLiteral("--full");
    // For "a.txt,b.txt" the script gets --refuse twice, once for each name.
    if (mode == Mode::Refuse)
        for (const QString &name : about.split(u',', Qt::SkipEmptyParts))
            arguments << QStringLiteral("--refuse") << name;
    if (mode == Mode::ReadOnly)
        arguments << QStringLiteral("--read-only");
    if (mode == Mode::Tls) {
        // A self-signed certificate for 127.0.0.1, made for this server only.
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), certificateFile(), QStringLiteral("-out"),
                       certificateFile() + QStringLiteral(".crt"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        openssl.waitForFinished(60000);
        // openssl writes the key and the certificate to two files. The certificate is appended to
        // the key, so that one PEM file can be passed as --certfile.
        QFile key(certificateFile());
        QFile crt(certificateFile() + QStringLiteral(".crt"));
        if (key.open(QIODevice::Append) && crt.open(QIODevice::ReadOnly))
            key.write(crt.readAll());
        key.close();
        QFile::remove(certificateFile() + QStringLiteral(".crt"));
        arguments << QStringLiteral("--certfile") << certificateFile();
    }
    // The script's errors go to the test's own error output, leaving standard output for the port
    // line.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process.waitForStarted(30000))
        return;
    // Waits for a whole line, as one read may bring only part of it; the loop also ends when the
    // script exits.
    while (process.state() == QProcess::Running && !process.canReadLine())
        process.waitForReadyRead(30000);
    const QByteArray line = process.readLine().trimmed();
    // "PORT 2121" gives 2121. With another first line port stays 0 and isRunning is false.
    if (line.startsWith("PORT "))
        port = line.mid(5).toInt();
}

FtpTestServer::~FtpTestServer()
{
    stop();
}

void FtpTestServer::stop()
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        // The script has ten seconds to end after terminate before it is killed.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
}

QString FtpTestServer::url(const QString &folder) const
{
    return QStringLiteral("ftp://127.0.0.1:%1").arg(port) +
           (folder.isEmpty() ? QString() : u'/' + folder);
}

QStringList FtpTestServer::receivedFiles() const
{
    QFile file(dir.path() + QStringLiteral("/received.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
