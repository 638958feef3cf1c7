#pragma once
#include "FTPTransfer.h"
#include "UploadDigests.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class ProgramTimer;

class FTPPasswordProvider;

// Sends the generated site to the user's server, one file after another, one step each tick of
// the upload poll timer so that the main thread never waits on the network. A file whose
// content the server already has from an earlier upload is not sent again.
class NivoWebGenFTP final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoWebGenFTP)
public:
    static NivoWebGenFTP *sharedInstance();
    static NivoWebGenFTP *existingInstance();
    static void resetSharedInstance();
    explicit NivoWebGenFTP(QObject *parent = nullptr);
    ~NivoWebGenFTP() override;

    void setPasswordProvider(FTPPasswordProvider *provider) { passwords = provider; }

    void upload();
    void resetUpload();
    void addToUploadList(const QString &name);
    void doUpload();
    void uploadFiles();   // one step
    // The log text of an error: domain 1 POSIX, 2 system status, -1 custom, else the server's.
    static QString decodeFTPError(int domain, int code);
    // The error of a finished transfer as decodeFTPError's text.
    static QString describeError(const FTPTransfer &transfer);
    // What went wrong, in words: the server's reply where it says, else the system's or
    // libcurl's text.
    static QString causeOf(const FTPTransfer &transfer);

    bool isUploading() const { return upload_state != 0; }
    const QStringList &uploadList() const { return uploadArray; }
    int uploadCounter() const { return upload_counter; }

    // When the program quits during an upload, the upload goes on for at most its time limit;
    // done is called once it has ended. False (done not called) when nothing is running.
    bool finishBeforeQuit(std::function<void()> done);
    // The file the next upload starts with, where the last one stopped; empty when it finished.
    QString resumesFrom() const { return resumeFrom; }

    // The connection time-out and the grace at quit; 80 seconds.
    void setTimeLimit(double seconds);
    // A file of certificate authorities to trust instead of the system's.
    void setCertificateAuthorities(const QString &file) { caFile = file; }

Q_SIGNALS:
    void uploadFinished();

private:
    void step();
    void startFile();
    void pollTransfer();
    void abortUpload(bool serverFailed = true);
    void uploadIncomplete();
    void uploadComplete();
    void dropTransfer();
    void finishFile(bool sent);
    void endUpload();
    void logNotSent(const QString &reason, bool always);
    void transferFailed();
    // Logs a server error's line and detail the first time this upload meets it.
    void logCauseOnce(const QString &line, const QString &detail);
    QString addressOf(const QString &name) const;

    FTPPasswordProvider *passwords = nullptr;   // not owned
    QStringList uploadArray;
    int upload_index = 0;
    std::unique_ptr<FTPTransfer> myStreamRef;
    QString myURL;
    QByteArray fileData;
    int upload_state = 0;
    int wait_timer = 0;
    int upload_counter = 0;
    // Real time, as the network keeps it, whatever the program's clock does.
    qint64 timeLimitMs = 80000;
    QElapsedTimer fileStarted;
    QElapsedTimer quitStarted;
    QString runPassword;   // read once per upload, forgotten at its end
    bool havePassword = false;
    QString caFile;
    UploadDigests digests;
    std::function<void()> quitDone;
    bool inStep = false;
    int quitTicks = -1;   // ticks since the quit asked to finish; -1 while no quit waits
    QElapsedTimer quietSince;
    qint64 lastActivity = -1;
    QString resumeFrom;
    int filesMissed = 0;                 // files of this upload the server did not get
    QSet<QString> causesLogged;          // the server errors this upload has named
    QStringList refusedFiles;            // files of this upload the server refused, one by one
    bool outage = false;                 // the last upload did not get every file through
    ProgramTimer *pollTimer = nullptr;   // child: steps the upload every 0.2 s
};
