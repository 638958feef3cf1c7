#pragma once
#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <map>

// One file sent to a server over its own connection (FTP, FTPS or SFTP through libcurl's multi
// interface). Nothing blocks: the sockets move the transfer on as they become ready (so a
// round trip to the server costs no poll tick), and poll() runs libcurl's time-outs and says
// where the transfer stands.
class FTPTransfer final
{
    Q_DISABLE_COPY_MOVE(FTPTransfer)
public:
    enum class Status
    {
        Opening,   // connecting and logging in; the server has not asked for data yet
        Open,      // the data is on its way
        Done,      // the server has the whole file
        Error
    };

    struct Target
    {
        QString url;   // ftp://, ftps:// or sftp://, without user or password
        QString user;
        QString password;
        QString certificateAuthorities;   // a CA file instead of the system's (tests)
    };

    FTPTransfer();
    ~FTPTransfer();

    // The address as the transfer would use it; false when it is not one this class can send
    // to.
    static bool validAddress(const QString &address);
    // True when the transfer is on its way; false with the reason when it could not start.
    bool start(const Target &target, const QByteArray &data, QString *error);
    Status poll();
    // Folders of the address the server lacks are made before the file is sent.
    void setCreateMissingFolders(bool create) { createFolders = create; }

    // The server asked for the data: connected and logged in.
    bool wasOpened() const { return asked; }
    qint64 bytesWritten() const { return sent; }
    double seconds() const { return elapsed; }
    // After an error: the system's error number (0 when none), libcurl's code and its text.
    int osError() const { return osErrno; }
    int resultCode() const { return result; }
    QString errorText() const { return detail; }

private:
    static size_t readData(char *buffer, size_t size, size_t count, void *self);
    static int watchSocket(void *easy, int socket, int what, void *self, void *socketData);
    void socketReady(int socket, int events);
    void collectFinished();
    void release();

    struct Watch
    {
        QPointer<QSocketNotifier> read, write;
    };
    std::map<int, Watch> watches;

    void *multi = nullptr;
    void *easy = nullptr;
    QByteArray body;
    QByteArray errorBuffer;
    QByteArray url, user, password, caFile;
    qint64 sent = 0;
    double elapsed = 0;
    int osErrno = 0;
    int result = 0;
    QString detail;
    bool asked = false;
    bool createFolders = false;
    Status status = Status::Error;
};
