#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

// One file sent to a server over its own connection (FTP, FTPS or SFTP through libcurl). The
// transfer runs on a thread of its own, so a server that stops answering in the middle of a
// step (libcurl waits for some FTP replies without returning) never holds the caller's event
// loop; poll() only reads where the transfer stands.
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

    // Why a transfer failed, as far as the upload needs to know.
    enum class Failure
    {
        None,
        LoginRefused,    // the server refused the user name or password
        Stalled,         // the server stopped answering or taking data
        Unreachable,     // the connection was refused or timed out
        UnknownHost,     // no server of that name
        NoRoom,          // the server's disk is full or the quota used up
        FolderRefused,   // the folder is missing and could not be made, or is closed to us
        Other
    };

    struct Target
    {
        QString url;   // ftp://, ftps:// or sftp://, without user or password
        QString user;
        QString password;
        QString certificateAuthorities;   // a CA file instead of the system's (tests)
        int stallSeconds = 80;            // no reply and no data moved for this long ends it
    };

    FTPTransfer();
    // Ends a transfer still under way without waiting for it: its thread lets go of the
    // server's connection and finishes on its own.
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
    bool wasOpened() const;
    // Grows with every reply from a server and every block of data sent, over all transfers:
    // unchanged for a while, the server has gone quiet.
    static qint64 activity();
    qint64 bytesWritten() const;
    double seconds() const;
    // After an error: the system's error number (0 when none), libcurl's code and its text,
    // the server's last reply code (0 when none), and what kind of failure it was.
    int osError() const;
    int resultCode() const;
    int responseCode() const;
    QString errorText() const;
    Failure failure() const;

    struct State;

private:
    std::shared_ptr<State> state;
    Status status = Status::Error;
    bool createFolders = false;
};
