#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real FTP server on a free loopback port (tests/support/ftp_server.py under Debian's
// Python), started by the test and stopped with it.
class FtpTestServer final
{
    Q_DISABLE_COPY_MOVE(FtpTestServer)
public:
    enum class Mode
    {
        Normal,
        Silent,    // accepts connections, never answers
        Tls,       // explicit TLS required, with certificateFile() as its certificate
        Stall,     // takes the file named in about (every file when empty), then never answers
        Full,      // refuses every file for want of room (452)
        Refuse,    // refuses the files named in about (550), takes the others
        ReadOnly   // lists and reads, but makes no folder and takes no file
    };
    // On the given port, else a free one. about: for Stall the file to stall on (every file when
    // empty), for Refuse the files to refuse, separated by commas.
    explicit FtpTestServer(Mode mode = Mode::Normal, int onPort = 0,
                           const QString &about = QString());
    ~FtpTestServer();

    bool isRunning() const { return port > 0; }
    int listeningPort() const { return port; }
    QString url(const QString &folder = QString()) const;   // ftp://127.0.0.1:<port>/<folder>
    QString root() const { return dir.path() + QStringLiteral("/root"); }
    QString certificateFile() const { return dir.path() + QStringLiteral("/server.pem"); }
    // The names of the files received so far, in order.
    QStringList receivedFiles() const;
    void stop();

    static QString user() { return QStringLiteral("nivo"); }
    static QString password() { return QStringLiteral("secret"); }
    static QString scriptPath();

private:
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    Mode mode;
};
