#pragma once
#include "FTPTransfer.h"

#include <QObject>
#include <QString>
#include <memory>

class ProgramTimer;

// The connection test of the FTP details: checks the typed user, password and address, then
// sends a small test page, one step each tick of the FTP test poll timer. The values are the
// typed ones; nothing is stored.
class FTPConnectionTest final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FTPConnectionTest)
public:
    // Why a test failed, where the server said.
    enum class Cause
    {
        None,
        ConnectionRefused,
        HostUnknown,
        LoginRefused,
        FolderMissing,
        Other
    };

    explicit FTPConnectionTest(QObject *parent = nullptr);
    ~FTPConnectionTest() override;

    // The test button: starts over with these values.
    void FTPDetailsTest(const QString &user, const QString &password, const QString &url);
    void startTest();
    void stopTest();
    void testFTP();   // one step

    bool isRunning() const { return running; }
    double progress() const { return progress_value; }
    const QString &text() const { return testText; }
    bool passed() const { return testPassed; }
    Cause cause() const { return failureCause; }
    // The next test makes the address's folders the server lacks.
    void setCreateMissingFolder(bool create) { createFolder = create; }

    // A file of certificate authorities to trust instead of the system's.
    void setCertificateAuthorities(const QString &file) { caFile = file; }

Q_SIGNALS:
    void textChanged(const QString &text);
    void progressChanged(double value);
    void finished(bool passed, const QString &text);

private:
    ProgramTimer *pollTimer = nullptr;   // child
    void show(const QString &line);
    void setProgress(double value);
    void stopWith(const QString &line, bool passedTest);
    // The line for a connection that failed before the server asked for the file.
    QString openingFailure();

    std::unique_ptr<FTPTransfer> myStreamRef;
    QString user, password, url, caFile;
    QString testText;
    double progress_value = 0;
    int test_upload_state = 0;
    bool running = false;
    bool testPassed = false;
    bool createFolder = false;
    Cause failureCause = Cause::None;
};
