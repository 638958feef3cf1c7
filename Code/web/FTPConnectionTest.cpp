/*
 * Runs the connection test as a small state machine: a timer tick calls testFTP(), which does the
 * work of test_upload_state and moves it on by one. States 0 to 2 check the typed values, state 3
 * starts the transfer, state 4 waits for the server to ask for data and state 5 waits for the end.
 * Endings decided inside a step go through stopWith(), which drops the transfer, keeps the result,
 * stops the timer and then emits finished(). Progress runs from 0.1 to 10.
 */
#include "FTPConnectionTest.h"
#include "NivoWebGen.h"
#include "NivoWebGenFTP.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "base/ProgramTimer.h"

#include <QFile>
#include <QUrl>
#include <curl/curl.h>

FTPConnectionTest::FTPConnectionTest(QObject *parent)
    : QObject(parent), pollTimer(new ProgramTimer(0.3, true, this))
{
    connect(pollTimer, &ProgramTimer::fired, this, &FTPConnectionTest::testFTP);
}

// Destroying myStreamRef cancels a transfer still under way without waiting for its thread.
FTPConnectionTest::~FTPConnectionTest() = default;

void FTPConnectionTest::FTPDetailsTest(const QString &newUser, const QString &newPassword,
                                       const QString &newUrl)
{
    user = newUser;
    password = newPassword;
    url = newUrl;
    // Dropping the old transfer cancels it, so a test started in the middle of another one does
    // not read the earlier result.
    myStreamRef.reset();
    testPassed = false;
    failureCause = Cause::None;
    show(QString());
    test_upload_state = 0;
    setProgress(0.1);
    startTest();
}

void FTPConnectionTest::startTest()
{
    running = true;
    pollTimer->start();
}

void FTPConnectionTest::stopTest()
{
    // 10 marks the end of a test, failed or passed; passed() tells which.
    setProgress(10);
    running = false;
    pollTimer->stop();
}

void FTPConnectionTest::show(const QString &line)
{
    testText = line;
    Q_EMIT textChanged(line);
}

void FTPConnectionTest::setProgress(double value)
{
    progress_value = value;
    Q_EMIT progressChanged(value);
}

// Result and text are in place and running is false before finished() goes out, so a slot may read
// them or start the next test at once.
void FTPConnectionTest::stopWith(const QString &line, bool passedTest)
{
    myStreamRef.reset();
    testPassed = passedTest;
    show(line);
    stopTest();
    Q_EMIT finished(passedTest, line);
}

// Needs the transfer still held and a poll() that gave Error, because resultCode() gives 0 until
// then. The caller builds the line before stopWith() releases the transfer.
QString FTPConnectionTest::openingFailure()
{
    // Each cause its own line, so that a refused connection is not taken for a wrong password.
    switch (myStreamRef->resultCode()) {
    case CURLE_COULDNT_CONNECT:
        failureCause = Cause::ConnectionRefused;
        return L("Failed: The server refused the connection. Check the server's address and "
                 "port.");
    case CURLE_COULDNT_RESOLVE_HOST:
        failureCause = Cause::HostUnknown;
        return L("Failed: No server of that name was found. Check the server's address.");
    case CURLE_LOGIN_DENIED:
        failureCause = Cause::LoginRefused;
        return L("Failed: Failed to open connection. Check name and password.");
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE: {
        failureCause = Cause::FolderMissing;
        const QString folder = QUrl(url).path();
        return NivoFormat::format(
            L("Failed: The folder '%@' does not exist on the server, or may not be written to."),
            {folder.isEmpty() ? QStringLiteral("/") : folder});
    }
    default:
        failureCause = Cause::Other;
        return L("Failed: Failed to open connection. Check name and password.");
    }
}

void FTPConnectionTest::testFTP()
{
    // A tick that arrives after the test has ended does nothing.
    if (!running)
        return;
    switch (test_upload_state) {
    case 0:
        setProgress(0.1);
        show(L("Checking user name length is not 0."));
        if (user.isEmpty())
            return stopWith(L("Failed: User Name is blank. Test Stopped."), false);
        ++test_upload_state;
        break;
    case 1:
        setProgress(0.2);
        show(L("Checking password length is not 0."));
        if (password.isEmpty())
            return stopWith(L("Failed: Password is blank. Test Stopped."), false);
        ++test_upload_state;
        break;
    case 2:
        setProgress(0.3);
        show(L("Checking URL is valid."));
        if (url.isEmpty())
            return stopWith(L("Failed: URL is blank. Test Stopped."), false);
        // The scheme is compared as typed: "FTP://" is refused.
        if (!url.startsWith(QLatin1String("ftp://")) && !url.startsWith(QLatin1String("ftps://")) &&
            !url.startsWith(QLatin1String("sftp://")))
            return stopWith(L("Failed: Badly formed ftp URL; must begin with 'ftp://', 'ftps://' "
                              "or 'sftp://'"),
                            false);
        ++test_upload_state;
        break;
    case 3: {
        show(L("Opening connection."));
        const QString address = url + QStringLiteral("/Nivo_test.html");
        if (!FTPTransfer::validAddress(address))
            return stopWith(L("Failed: The URL is not valid."), false);
        QFile page(NivoWebGen::templateDir() + QStringLiteral("Nivo_test.html"));
        if (!page.open(QIODevice::ReadOnly))
            return stopWith(L("Couldn't find local test file! Please reinstall Nivo"), false);
        setProgress(2.0);
        myStreamRef = std::make_unique<FTPTransfer>();
        // Comes before start(), which copies the setting into the new transfer.
        myStreamRef->setCreateMissingFolders(createFolder);
        QString error;
        if (!myStreamRef->start({address, user, password, caFile}, page.readAll(), &error))
            return stopWith(L("Failed: Couldn't open connection. Check name and password."), false);
        ++test_upload_state;
        break;
    }
    case 4: {
        show(L("Waiting for stream to open..."));
        const FTPTransfer::Status status = myStreamRef->poll();
        if (status == FTPTransfer::Status::Opening) {
            // The progress value doubles as the time limit: it starts at 2.0 and grows by 0.05 a
            // tick, so about 96 ticks without an answer reach 6.8 and end the test.
            if (progress_value < 6.8) {
                setProgress(progress_value + 0.05);
                return;
            }
            return stopWith(
                L("Failed: Failed to open connection. Check you are connected to the Internet."),
                false);
        }
        // An error after the server asked for data goes on to state 5, which describes it. A small
        // page may also be Done already at this poll; state 5 then reports the success at the next
        // tick.
        if (status == FTPTransfer::Status::Error && !myStreamRef->wasOpened())
            return stopWith(openingFailure(), false);
        setProgress(7.0);
        show(L("Writing 'Nivo_test.html' to server."));
        ++test_upload_state;
        break;
    }
    case 5: {
        const FTPTransfer::Status status = myStreamRef->poll();
        if (status == FTPTransfer::Status::Open || status == FTPTransfer::Status::Opening) {
            setProgress(8.0);
            return;
        }
        setProgress(9.0);
        if (status == FTPTransfer::Status::Error) {
            failureCause = Cause::Other;
            // The description is made from the transfer before stopWith() destroys it.
            return stopWith(NivoWebGenFTP::describeError(*myStreamRef), false);
        }
        return stopWith(L("File 'Nivo_test.html' uploaded OK. Test Passed."), true);
    }
    default:
        stopWith(QStringLiteral("FTPConnectionTest:testFTP - hit default"), false);
    }
}
