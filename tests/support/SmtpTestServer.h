#pragma once
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server (tests/support/smtp_server.py, aiosmtpd) on a free loopback port for one
// test; stopped when the object goes. Each accepted message is read back as the server's e-mail
// parser saw it.
class SmtpTestServer final
{
    Q_DISABLE_COPY_MOVE(SmtpTestServer)
public:
    struct Options
    {
        bool startTls = false;         // offers STARTTLS with a certificate made for 127.0.0.1
        bool refuseStartTls = false;   // with startTls: offers it, answers 454, takes plain text
        QStringList refuse;            // recipients answered with 550
        QString user;                  // login required when set
        QString password;
        double slowSeconds = 0;   // the wait before the answer to a message's data
    };

    SmtpTestServer();
    ~SmtpTestServer();

    bool start(const Options &options);
    bool start() { return start(Options()); }
    void stop();
    quint16 port() const { return serverPort; }
    QString url() const;   // smtp://127.0.0.1:<port>
    // The certificate to trust for the STARTTLS server (its own CA).
    QString certificateFile() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QList<QJsonObject> messages() const;

    // A loopback port where nothing listens, reserved until the test program ends.
    static quint16 unusedPort();

private:
    bool makeCertificate();

    QTemporaryDir dir;
    QProcess server;
    quint16 serverPort = 0;
};
