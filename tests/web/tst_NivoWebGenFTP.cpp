/*
 * Runs the real uploader and the FTP connection test against a test server on the loopback address
 * and checks what arrives there and what is logged. A test writes files into webFolder(), stores
 * the server's address and user in SettingsStore, starts an upload and turns the event loop until
 * it ends. It then compares the server's received files with the lines gathered in log. The
 * uploader, the settings and the log are shared instances, so init() sets up a profile, a password
 * source and an empty log before each test, and cleanup() drops the profile. Settings, time limit
 * and password have to be in place before the upload starts.
 */
#include "FtpTestServer.h"
#include "SmtpTestServer.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "notify/MailManager.h"
#include "settings/SettingsStore.h"
#include "settings/WebFolder.h"
#include "web/FTPConnectionTest.h"
#include "web/FTPPasswordProvider.h"
#include "web/NivoWebGen.h"
#include "web/NivoWebGenFTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {
// Shorter than the uploader's usual time limit of 80 seconds. A test that waits for the limit to
// end an upload must lower it with setTimeLimit() first, or this wait runs out before the limit
// does.
constexpr int generous = 60000;   // ms: a loopback upload ends long before

// Keeps the password in memory, so a test picks the login result by setting value: the default
// logs in, another text is refused, and an empty one acts as if nothing were stored.
class FakePasswords final : public FTPPasswordProvider
{
public:
    bool readPassword(QString *password, QString *error) override
    {
        // On this path *password keeps what the caller had in it; the false result and the error
        // text are the sole signs of failure.
        if (value.isEmpty()) {
            *error = QStringLiteral("no password stored");
            return false;
        }
        *password = value;
        return true;
    }
    QString value = FtpTestServer::password();
};

// Builds the 27 graph names of place n, nine graphs for each of three spans. The span is the outer
// loop, so for n = 1 the list runs dewpoint1.jpg to pressure1.jpg, then dewpoint1-week.jpg and so
// on, and ends with pressure1-month.jpg. Tests compare this order with the upload list, so
// swapping the loops breaks them.
const QStringList graphsOf(int n)
{
    QStringList names;
    for (const char *span : {"", "-week", "-month"})
        for (const char *graph : {"dewpoint", "temperature", "windchill", "rh", "windspeed",
                                  "winddirection", "precipitation", "precipitationc", "pressure"})
            names << QString::fromLatin1(graph) + QString::number(n) + QString::fromLatin1(span) +
                         QStringLiteral(".jpg");
    return names;
}

// The line is in the log, whole or as the log shortens a long line.
bool loggedWhole(const QStringList &log, const QString &line)
{
    // A shortened entry counts if what stands before its ellipsis is the start of the line. The
    // length test asks for at least 100 characters to compare, so that a short entry such as
    // "FTP…" does not match every line that begins with FTP.
    return std::any_of(log.begin(), log.end(), [&line](const QString &entry) {
        return entry == line || (entry.endsWith(u'\u2026') && entry.size() > 100 &&
                                 line.startsWith(entry.chopped(1)));
    });
}

// Writing a name again replaces the old content, because WriteOnly truncates the file. The file is
// closed when the function returns, so the bytes are on disk before an upload reads them. A
// failing QVERIFY marks the test as failed but leaves this function only; the caller carries on.
void writeSiteFile(const QString &name, const QByteArray &content)
{
    QDir().mkpath(webFolder());
    QFile file(webFolder() + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The content follows from the name, so a file stored under the wrong name shows up in a
// comparison. It is also the same at each call, which lets a test put back exactly the bytes it
// sent earlier.
QByteArray contentOf(const QString &name)
{
    return "content of " + name.toUtf8();
}
}   // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each one, and around each row where a matching _data slot supplies rows.
class tst_NivoWebGenFTP : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void uploadListAndOrder_data();
    void uploadListAndOrder();
    void wrongPasswordEndsTheUpload();
    void serverThatNeverAnswers();
    void stalledServerEndsTheUploadWithoutHoldingTheProgram();
    void nextUploadGoesOnWhereTheLastStopped();
    void serverErrorsAreNamed_data();
    void serverErrorsAreNamed();
    void quitDoesNotWaitForAQuietServer();
    void secondGenerationWhileUploading();
    void missingSettingsAbortBeforeConnecting_data();
    void missingSettingsAbortBeforeConnecting();
    void unchangedFilesAreNotSentAgain();
    void failedUploadIsSentNextTime();
    void fileCutOffIsSentNextTime();
    void tlsCertificatesAreChecked_data();
    void tlsCertificatesAreChecked();
    void quitLetsTheUploadFinish();
    void quitEndsAnUploadAtItsTimeLimit();
    void connectionTest_data();
    void connectionTest();
    void connectionTestNamesTheCause_data();
    void connectionTestNamesTheCause();
    void connectionTestMakesTheFolderWhenAsked();

private:
    void useServer(const FtpTestServer &server, const QString &folder = QString());
    void writeSite(const QStringList &names);
    void runUpload();
    // Counts entries equal to text from start to end; an entry that merely contains it does not
    // count.
    int logCount(const QString &text) const { return int(log.count(text)); }

    // Lives from init() to cleanup(), thus for one test or one data row.
    std::unique_ptr<TestProfile> profile;
    // The uploader is given the address of this member, so init() assigns a new value to it rather
    // than making another object.
    FakePasswords passwords;
    // Log texts in the order they were written, since init() or since a test last cleared the
    // list.
    QStringList log;
};

void tst_NivoWebGenFTP::init()
{
    profile =
        std::make_unique<TestProfile>(QDateTime::currentDateTime(), TestProfile::ClockKind::System);
    TestProfile::registerDefaults();
    QDir().mkpath(NivoPaths::dataHome());
    passwords = FakePasswords();
    // The uploader gets a pointer, so a test may change passwords.value later and the next upload
    // logs in with the new one, as failedUploadIsSentNextTime() does.
    NivoWebGenFTP::sharedInstance()->setPasswordProvider(&passwords);
    log.clear();
    // This connection has to exist once per test. Qt does not merge connections to lambdas, so a
    // LogManager that outlived the profile would gain one more at each init(), and the checks for
    // exactly one line would then count two.
    connect(LogManager::sharedInstance(), &LogManager::entryAppended, this,
            [this](const QString &, const QString &text) { log.append(text); });
    SettingsStore *s = SettingsStore::sharedInstance();
    // With place 1 alone in use and no web cam, upload() works through 35 names: six common files,
    // conditions1.html, journal1.html and 27 graphs. Several tests spell out this list, so a
    // change here changes what they expect.
    s->setBool(true, QStringLiteral("Location1InUse"));
    s->setBool(false, QStringLiteral("Location2InUse"));
    s->setBool(false, QStringLiteral("Location3InUse"));
}

void tst_NivoWebGenFTP::cleanup()
{
    // Runs after a failed test too. Without it, init() would build the next profile while the old
    // one was still alive, because make_unique finishes before the assignment destroys the
    // previous object.
    profile.reset();
}

// Points the stored settings at the server; the password comes from passwords instead. It may be
// called again within a test to move to another folder. The server must be running already, and
// must not be stopped until this has stored its address.
void tst_NivoWebGenFTP::useServer(const FtpTestServer &server, const QString &folder)
{
    QVERIFY(server.isRunning());
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setObject(server.url(folder), QStringLiteral("FTPURL"));
    s->setObject(FtpTestServer::user(), QStringLiteral("FTPUser"));
}

// Names in the upload list that are not written here have no file on disk. Tests with a short site
// count on those names being passed over, so that the server receives just the files written.
void tst_NivoWebGenFTP::writeSite(const QStringList &names)
{
    for (const QString &name : names)
        writeSiteFile(name, contentOf(name));
}

// upload() returns while the transfer is still going on, so the macro turns the event loop until
// isUploading() is false. An upload that gives up at once passes on the first look. If the wait
// runs out, the macro leaves this helper only, and the test goes on to its own checks.
void tst_NivoWebGenFTP::runUpload()
{
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    ftp->upload();
    QTRY_VERIFY_WITH_TIMEOUT(!ftp->isUploading(), generous);
}

void tst_NivoWebGenFTP::uploadListAndOrder_data()
{
    // Numbers of the places in use, from 1 to 3; a place not listed is switched off.
    QTest::addColumn<QList<int>>("inUse");
    QTest::addColumn<int>("webCam");   // 0 none, 1 local, 2 remote
    QTest::addColumn<QStringList>("expected");
    const QStringList common = {QStringLiteral("background.jpg"), QStringLiteral("index.html"),
                                QStringLiteral("menu.html"),      QStringLiteral("stats.html"),
                                QStringLiteral("favicon.svg"),    QStringLiteral("favicon.png")};
    // Place 1 has its conditions page before its journal, while places 2 and 3 have them the other
    // way round. That is why place 1 does not go through the lambda below.
    const QStringList place1 =
        QStringList{QStringLiteral("conditions1.html"), QStringLiteral("journal1.html")} +
        graphsOf(1);
    const auto place = [](int n) {
        return QStringList{QStringLiteral("journal%1.html").arg(n),
                           QStringLiteral("conditions%1.html").arg(n)} +
               graphsOf(n);
    };
    // 6 common files and 29 for the place make 35.
    QTest::newRow("place 1") << QList<int>{1} << 0 << common + place1;
    // A local web cam adds webcam.jpg between the common files and the first place: 6 + 1 + 29 +
    // 29 = 65 names.
    QTest::newRow("places 1 and 3, local web cam")
        << QList<int>{1, 3} << 1
        << common + QStringList{QStringLiteral("webcam.jpg")} + place1 + place(3);
    // A remote web cam adds no file, so the list has 6 + 3 × 29 = 93 names.
    QTest::newRow("three places, remote web cam")
        << QList<int>{1, 2, 3} << 2 << common + place1 + place(2) + place(3);
    // Place 2 keeps its journal first even when it leads the list: the other order belongs to the
    // number 1, not to the first place in use.
    QTest::newRow("place 2 only") << QList<int>{2} << 0 << common + place(2);
}

void tst_NivoWebGenFTP::uploadListAndOrder()
{
    QFETCH(QList<int>, inUse);
    QFETCH(int, webCam);
    QFETCH(QStringList, expected);
    SettingsStore *s = SettingsStore::sharedInstance();
    // Sets all three switches, not just those of the row, because init() leaves place 1 on and the
    // row "place 2 only" needs it off.
    for (int n = 1; n <= 3; ++n)
        s->setBool(inUse.contains(n), QStringLiteral("Location%1InUse").arg(n));
    // webCam 0 gives false and false, 1 gives true and false, 2 gives true and true.
    s->setBool(webCam != 0, QStringLiteral("webCamEnabled"));
    s->setBool(webCam == 2, QStringLiteral("remoteWebCam"));

    FtpTestServer server;
    // The folder is made beforehand, so this test depends on the list and its order and not on the
    // uploader making folders; serverErrorsAreNamed() covers that.
    QVERIFY(QDir().mkpath(server.root() + QStringLiteral("/www")));
    useServer(server, QStringLiteral("www"));
    writeSite(expected);
    runUpload();

    // The list is compared as well as the received files: a wrong name in it would have no file on
    // disk and so might leave no trace at the server.
    QCOMPARE(NivoWebGenFTP::sharedInstance()->uploadList(), expected);
    QStringList received;
    // The server reports paths relative to its root, so the folder stands in front of each name.
    for (const QString &name : expected)
        received << QStringLiteral("www/") + name;
    QCOMPARE(server.receivedFiles(), received);
    for (const QString &name : expected) {
        QFile file(server.root() + QStringLiteral("/www/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contentOf(name));
    }
    // The number in this line has to start from 1 again in each row, although the uploader is a
    // shared instance.
    QCOMPARE(logCount(QStringLiteral("***FTP: Upload 1 starting***")), 1);
    QCOMPARE(log.last(), QStringLiteral("Web page upload finished."));
    // The password may not appear in the log, not even as part of a longer line. as_const keeps
    // the loop from detaching the list, as it does in the loops further down.
    for (const QString &entry : std::as_const(log))
        QVERIFY2(!entry.contains(FtpTestServer::password()), qPrintable(entry));
}

void tst_NivoWebGenFTP::wrongPasswordEndsTheUpload()
{
    FtpTestServer server;
    useServer(server);
    // Must come before runUpload(), since the login is made with the value found during the
    // upload.
    passwords.value = QStringLiteral("not the password");
    const QStringList site =
        QStringList{QStringLiteral("background.jpg"),   QStringLiteral("index.html"),
                    QStringLiteral("menu.html"),        QStringLiteral("stats.html"),
                    QStringLiteral("favicon.svg"),      QStringLiteral("favicon.png"),
                    QStringLiteral("conditions1.html"), QStringLiteral("journal1.html")} +
        graphsOf(1);
    // All 35 files are on disk, so when index.html is not tried below, the cause is the refused
    // login and not an absent file.
    writeSite(site);
    runUpload();
    // Every other file would be refused the same way: one login, and the upload ends.
    QCOMPARE(logCount(QStringLiteral("FTP Error: Whilst opening stream to FTP server. Check FTP "
                                     "user name and password.")),
             1);
    QCOMPARE(logCount(QStringLiteral("FTP: The server refused the login. FTP upload aborting.")),
             1);
    QCOMPARE(logCount(QStringLiteral("FTP: Uploading index.html to FTP server.")), 0);
    QVERIFY(server.receivedFiles().isEmpty());
    QVERIFY(log.contains(QStringLiteral("Web page upload finished.")));
}

void tst_NivoWebGenFTP::serverThatNeverAnswers()
{
    // In this mode the upload gets no answer and can end only through its time limit.
    FtpTestServer server(FtpTestServer::Mode::Silent);
    useServer(server);
    // The second file is there to show that the upload stops: with one file on disk, ending after
    // it would prove nothing.
    writeSite({QStringLiteral("background.jpg"), QStringLiteral("index.html")});
    // Replaces the usual 80 seconds, which would outlast the wait in runUpload().
    NivoWebGenFTP::sharedInstance()->setTimeLimit(1.0);
    runUpload();
    const qsizetype timedOut =
        log.indexOf(QStringLiteral("FTP Upload timed out. Cancelling upload."));
    // indexOf() gives -1 if the line is absent, and the next check would then look at entry 0 and
    // report a misleading difference.
    QVERIFY(timedOut >= 0);
    QCOMPARE(log.at(timedOut + 1), QStringLiteral("Web page upload finished."));
    // No further file is tried.
    QCOMPARE(logCount(QStringLiteral("FTP: Uploading background.jpg to FTP server.")), 1);
    QCOMPARE(logCount(QStringLiteral("FTP: Uploading index.html to FTP server.")), 0);
}

void tst_NivoWebGenFTP::stalledServerEndsTheUploadWithoutHoldingTheProgram()
{
    FtpTestServer server(FtpTestServer::Mode::Stall);
    useServer(server);
    writeSite({QStringLiteral("background.jpg"), QStringLiteral("index.html")});
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    // Long enough to look at the upload while it is still waiting for the answer, and short enough
    // to see it end within the test.
    ftp->setTimeLimit(2.0);
    ftp->upload();
    // The server has the file and keeps its answer to itself: the event loop still runs.
    QTRY_VERIFY_WITH_TIMEOUT(server.receivedFiles().contains(QStringLiteral("background.jpg")),
                             generous);
    bool ran = false;
    bool stillWaiting = false;
    // A timer of 0 ms fires on the next turn of the event loop, so it can run in time only if the
    // upload does not block the thread. The state is read inside the timer, because by the time
    // the test looks again the limit may have ended the upload. The flags are local variables held
    // by reference, hence the wait for ran right after.
    QTimer::singleShot(0, this, [&] {
        ran = true;
        stillWaiting = ftp->isUploading() && logCount(QStringLiteral("FTP: Uploading index.html "
                                                                     "to FTP server.")) == 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(ran, generous);
    QVERIFY(stillWaiting);
    QTRY_VERIFY_WITH_TIMEOUT(!ftp->isUploading(), generous);
    // The whole upload ends: the next files would wait for the same server.
    QCOMPARE(logCount(QStringLiteral("FTP Error: The server stopped answering. FTP upload "
                                     "aborting.")),
             1);
    QCOMPARE(logCount(QStringLiteral("FTP: Uploading index.html to FTP server.")), 0);
    // The server did receive this file but did not confirm it, so it counts as not sent and the
    // next upload has to begin with it.
    QCOMPARE(ftp->resumesFrom(), QStringLiteral("background.jpg"));
}

void tst_NivoWebGenFTP::nextUploadGoesOnWhereTheLastStopped()
{
    // A working mail server is needed to count the mails; without one the delivery is refused, as
    // secondGenerationWhileUploading() shows.
    SmtpTestServer smtp;
    QVERIFY(smtp.start());
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setObject(smtp.url(), QStringLiteral("SMTPServer"));
    s->setBool(true, QStringLiteral("SMTPAllowPlain"));
    s->setObject(QStringLiteral("admin@example.org"), QStringLiteral("Email1"));
    s->setBool(true, QStringLiteral("sendAdminEmail"));
    const QStringList site =
        QStringList{QStringLiteral("background.jpg"),   QStringLiteral("index.html"),
                    QStringLiteral("menu.html"),        QStringLiteral("stats.html"),
                    QStringLiteral("favicon.svg"),      QStringLiteral("favicon.png"),
                    QStringLiteral("conditions1.html"), QStringLiteral("journal1.html")} +
        graphsOf(1);
    writeSite(site);
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    // The limit applies to both stalled uploads below, so each costs about a second.
    ftp->setTimeLimit(1.0);
    MailManager *mail = MailManager::sharedInstance();

    // A server that stops answering at the third file, for two uploads in a row.
    auto stalling =
        std::make_unique<FtpTestServer>(FtpTestServer::Mode::Stall, 0, QStringLiteral("menu.html"));
    // Remembered so that the second server can listen at the same address. FTPURL then stays valid
    // as it is, and the two files already sent still count as sent to that server.
    const int port = stalling->listeningPort();
    useServer(*stalling);
    // background.jpg and index.html get through, then menu.html waits for an answer until the
    // limit ends the upload.
    runUpload();
    QCOMPARE(ftp->resumesFrom(), QStringLiteral("menu.html"));
    // This upload begins at menu.html and meets the same silence at its first file. The resume
    // point must stay there and not move on or fall back to the start.
    runUpload();
    QCOMPARE(ftp->resumesFrom(), QStringLiteral("menu.html"));
    // Mail goes out on its own while the event loop runs, so the messages are counted after
    // sending has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!mail->isSending(), generous);
    QCOMPARE(smtp.messages().size(), 1);   // one mail for the outage, not one per upload
    // Frees the port; the next server could not listen on it while this one exists.
    stalling.reset();

    FtpTestServer working(FtpTestServer::Mode::Normal, port);
    QVERIFY(working.isRunning());
    // Leaves only the lines of the third upload, from which the order is read.
    log.clear();
    runUpload();
    QStringList order;
    // In "FTP: Uploading menu.html to FTP server." the parts between spaces are 0 "FTP:", 1
    // "Uploading" and 2 "menu.html", so section 2 is the file name.
    for (const QString &line : std::as_const(log))
        if (line.startsWith(QLatin1String("FTP: Uploading ")))
            order << line.section(u' ', 2, 2);
    // site.mid(2) holds the 33 names from menu.html on, and the two skipped at the start follow at
    // the end. All 35 get an "Uploading" line, even those that then turn out to be unchanged and
    // are not sent.
    QCOMPARE(order, site.mid(2) + site.mid(0, 2));
    // The first two reached the server before and have not changed since.
    QCOMPARE(working.receivedFiles(), site.mid(2));
    // An upload that got through the whole list leaves no resume point, so the next one starts at
    // the first file again.
    QVERIFY(ftp->resumesFrom().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!mail->isSending(), generous);
    const QList<QJsonObject> messages = smtp.messages();
    QCOMPARE(messages.size(), 2);   // and one when it is over
    QVERIFY(messages.at(0)
                .value(QStringLiteral("body"))
                .toString()
                .contains(QLatin1String("did not complete uploading")));
    QVERIFY(messages.at(1)
                .value(QStringLiteral("body"))
                .toString()
                .contains(QLatin1String("uploaded every file to the web-server again")));
}

void tst_NivoWebGenFTP::serverErrorsAreNamed_data()
{
    QTest::addColumn<FtpTestServer::Mode>("mode");
    // Handed to the server along with the mode; in the "refused one by one" row it holds the names
    // to refuse, separated by commas.
    QTest::addColumn<QString>("about");
    QTest::addColumn<QString>("folder");
    // Stops the server once its address is stored, so that the uploader meets a closed port.
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<QStringList>("lines");   // each exactly once
    // Names that got an "Uploading" line, in order. One name here with three files on disk means
    // the upload stopped after the first.
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<QStringList>("received");
    const QString first = QStringLiteral("background.jpg");
    const QStringList all = {first, QStringLiteral("index.html"), QStringLiteral("menu.html")};
    // A lack of room would hit the other files as well, so the upload ends at the first: one line
    // gives the cause with the server's code, a second says that the upload stops.
    QTest::newRow("full disk ends the upload")
        << FtpTestServer::Mode::Full << QString() << QString() << false
        << QStringList{QStringLiteral("FTP Error: Whilst opening stream to FTP server: the server "
                                      "has no room for the file: its disk is full or the quota "
                                      "used up (452)"),
                       QStringLiteral("FTP: The server has no room for the files. FTP upload "
                                      "aborting.")}
        << QStringList{first} << QStringList{};
    QTest::newRow("refused connection ends the upload")
        << FtpTestServer::Mode::Normal << QString() << QString() << true
        << QStringList{QStringLiteral("FTP Error: The server refused the connection or could not "
                                      "be reached; check the address and port in FTPURL. FTP "
                                      "upload aborting.")}
        << QStringList{first} << QStringList{};
    // The folder is stored as "www" and appears in the message as '/www/'.
    QTest::newRow("folder that cannot be made ends the upload")
        << FtpTestServer::Mode::ReadOnly << QString() << QStringLiteral("www") << false
        << QStringList{QStringLiteral("FTP Error: The folder '/www/' is missing on the server and "
                                      "could not be made, or may not be written to. FTP upload "
                                      "aborting.")}
        << QStringList{first} << QStringList{};
    // Two levels are missing and both have to be made. The empty list of lines also turns on the
    // check at the end of the test that no "FTP Error" line was logged.
    QTest::newRow("missing folders are made")
        << FtpTestServer::Mode::Normal << QString() << QStringLiteral("www/new") << false
        << QStringList{} << all
        << QStringList{QStringLiteral("www/new/background.jpg"),
                       QStringLiteral("www/new/index.html"), QStringLiteral("www/new/menu.html")};
    // Here the refusal concerns single files, so the upload goes on. Two files are refused for the
    // same cause, yet the error line may come once; the last line then names both.
    QTest::newRow("files refused one by one: the cause once, the others sent")
        << FtpTestServer::Mode::Refuse << QStringLiteral("background.jpg,menu.html") << QString()
        << false
        << QStringList{QStringLiteral("FTP Error: Whilst opening stream to FTP server: the server "
                                      "refused the file or its folder (550); check the folder in "
                                      "FTPURL and its permissions"),
                       QStringLiteral("FTP: Not sent (the server refused them): background.jpg, "
                                      "menu.html")}
        << all << QStringList{QStringLiteral("index.html")};
}

void tst_NivoWebGenFTP::serverErrorsAreNamed()
{
    QFETCH(FtpTestServer::Mode, mode);
    QFETCH(QString, about);
    QFETCH(QString, folder);
    QFETCH(bool, serverDown);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, tried);
    QFETCH(QStringList, received);
    FtpTestServer server(mode, 0, about);
    useServer(server, folder);
    // Stopping comes after useServer(), which checks that the server runs and takes the address
    // with its port from it.
    if (serverDown)
        server.stop();
    const QStringList site = {QStringLiteral("background.jpg"), QStringLiteral("index.html"),
                              QStringLiteral("menu.html")};
    writeSite(site);
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    // Puts together a list of three names by hand instead of the 35 that upload() would take. The
    // reset has to come first, so that the list begins empty.
    ftp->resetUpload();
    for (const QString &name : site)
        ftp->addToUploadList(name);
    ftp->doUpload();
    QTRY_VERIFY_WITH_TIMEOUT(!ftp->isUploading(), generous);

    // Exactly one: a cause that is not logged fails, and so does one repeated for each file. The
    // whole log is printed on failure.
    for (const QString &line : std::as_const(lines))
        QVERIFY2(logCount(line) == 1, qPrintable(line + u'\n' + log.join(u'\n')));
    QStringList order;
    for (const QString &line : std::as_const(log))
        if (line.startsWith(QLatin1String("FTP: Uploading ")))
            order << line.section(u' ', 2, 2);
    QCOMPARE(order, tried);
    // A stopped server is not asked for its files; the lines and the order of names have to do in
    // that row.
    if (!serverDown)
        QCOMPARE(server.receivedFiles(), received);
    // Only a refused login is a matter of the user name and password.
    QCOMPARE(logCount(QStringLiteral("FTP Error: Whilst opening stream to FTP server. Check FTP "
                                     "user name and password.")),
             0);
    if (lines.isEmpty())
        for (const QString &line : std::as_const(log))
            QVERIFY2(!line.startsWith(QLatin1String("FTP Error")), qPrintable(line));
}

void tst_NivoWebGenFTP::quitDoesNotWaitForAQuietServer()
{
    FtpTestServer server(FtpTestServer::Mode::Stall);
    useServer(server);
    writeSite({QStringLiteral("background.jpg"), QStringLiteral("index.html")});
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    ftp->upload();   // the time limit stays at its 80 seconds
    QTRY_VERIFY_WITH_TIMEOUT(server.receivedFiles().contains(QStringLiteral("background.jpg")),
                             generous);
    bool done = false;
    QVERIFY(ftp->finishBeforeQuit([&done] { done = true; }));
    // Twenty seconds are far less than the 80 of the time limit, so this passes only if quitting
    // cuts the wait short by itself.
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    // Names the whole list of 35: background.jpg too, which the server has but did not confirm,
    // and the names that have no file here. At this length the log may shorten the line, hence
    // loggedWhole().
    QVERIFY(loggedWhole(log, QStringLiteral("FTP: Not sent (Nivo quit before the upload finished): "
                                            "background.jpg, index.html, menu.html, stats.html, "
                                            "favicon.svg, favicon.png, conditions1.html, "
                                            "journal1.html, ") +
                                 graphsOf(1).join(QStringLiteral(", "))));
}

void tst_NivoWebGenFTP::secondGenerationWhileUploading()
{
    // A server without answers keeps the first upload running for as long as the test needs it.
    FtpTestServer server(FtpTestServer::Mode::Silent);
    useServer(server);
    writeSite({QStringLiteral("background.jpg")});
    // Must be listening before the second upload() call, which is the one that offers the mail.
    QSignalSpy refused(MailManager::sharedInstance(), &MailManager::deliveryFailed);
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    ftp->upload();
    // The first upload has to have reached its first file before it is interrupted; otherwise the
    // count of 2 further down would not show that the list started again.
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("FTP: Uploading background.jpg to FTP server.")), generous);
    // A second call during an upload neither waits nor is ignored: it reports the first upload as
    // not completed and starts again under the next number.
    ftp->upload();
    QVERIFY(log.contains(QStringLiteral("***Could not upload web pages as upload currently "
                                        "in-progress***")));
    QVERIFY(log.contains(QStringLiteral("***FTP: Upload 2 starting***")));
    // The admin mail was offered (no mail transport here, so it is refused).
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().at(0).toString(), QStringLiteral("Nivo Admin Alert2"));
    // The list starts again from its first file.
    QTRY_COMPARE_WITH_TIMEOUT(
        logCount(QStringLiteral("FTP: Uploading background.jpg to FTP server.")), 2, generous);
    // The new upload now waits for the same silent server, so it must still count as running.
    QVERIFY(ftp->isUploading());
}

void tst_NivoWebGenFTP::missingSettingsAbortBeforeConnecting_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // Each row spoils one setting and fills in the others, so the expected message can come from
    // that one alone.
    QTest::newRow("blank address")
        << QString() << QStringLiteral("nivo") << QStringLiteral("pw")
        << QStringLiteral("FTP Error: URL is blank. FTP upload aborting.");
    // A text that is no address at all is called invalid, not blank, so the two cases can be told
    // apart in the log.
    QTest::newRow("registered address")
        << QStringLiteral("Not Set") << QStringLiteral("nivo") << QStringLiteral("pw")
        << QStringLiteral("FTP Error: URL is invalid.");
    // A well-formed address with a scheme that is not for file transfer is turned down as well.
    QTest::newRow("web address") << QStringLiteral("http://127.0.0.1/www") << QStringLiteral("nivo")
                                 << QStringLiteral("pw")
                                 << QStringLiteral("FTP Error: URL is invalid.");
    QTest::newRow("blank user") << QStringLiteral("ftp://127.0.0.1/www") << QString()
                                << QStringLiteral("pw")
                                << QStringLiteral("FTP Error: User is blank. FTP upload aborting.");
    // An empty value makes FakePasswords return false, which is how a password that was not stored
    // looks to the uploader.
    QTest::newRow("no password") << QStringLiteral("ftp://127.0.0.1/www") << QStringLiteral("nivo")
                                 << QString()
                                 << QStringLiteral("FTP Error: Password is blank. FTP upload "
                                                   "aborting.");
}

void tst_NivoWebGenFTP::missingSettingsAbortBeforeConnecting()
{
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setObject(url, QStringLiteral("FTPURL"));
    s->setObject(user, QStringLiteral("FTPUser"));
    passwords.value = password;
    writeSite({QStringLiteral("background.jpg"), QStringLiteral("index.html")});
    // No server is started in this test, so the expected message has to come from the checks made
    // before a connection.
    runUpload();
    QVERIFY2(log.contains(expected), qPrintable(log.join(u'\n')));
    // The closing line is logged even if nothing was sent, so whoever waits for it also hears of
    // an upload that was given up at the start.
    QCOMPARE(log.last(), QStringLiteral("Web page upload finished."));
    QCOMPARE(logCount(QStringLiteral("FTP: Uploading index.html to FTP server.")), 0);
}

void tst_NivoWebGenFTP::unchangedFilesAreNotSentAgain()
{
    FtpTestServer server;
    useServer(server);
    const QStringList site = {QStringLiteral("background.jpg"), QStringLiteral("index.html"),
                              QStringLiteral("menu.html"), QStringLiteral("stats.html")};
    writeSite(site);
    runUpload();
    QCOMPARE(server.receivedFiles(), site);

    // Nothing has changed on disk, so the server's list must stay at the same four names.
    runUpload();
    QCOMPARE(server.receivedFiles(), site);
    QVERIFY(log.contains(QStringLiteral("FTP: index.html is unchanged since its last upload; not "
                                        "sent again.")));

    // Different bytes under the same name: one file goes out again, and the list grows from 4 to
    // 5.
    writeSiteFile(QStringLiteral("index.html"), "a new index");
    runUpload();
    QCOMPARE(server.receivedFiles(), site + QStringList{QStringLiteral("index.html")});

    // The digests survive the program: a new run skips the same files.
    NivoWebGenFTP::resetSharedInstance();
    // The new instance knows nothing of the old one's password source, so it has to be set again.
    // The server's address is still in the settings.
    NivoWebGenFTP::sharedInstance()->setPasswordProvider(&passwords);
    runUpload();
    // Still 4 + 1 = 5: the fresh instance sent nothing.
    QCOMPARE(server.receivedFiles().size(), site.size() + 1);

    // Another folder on the server has none of them.
    QVERIFY(QDir().mkpath(server.root() + QStringLiteral("/other")));
    useServer(server, QStringLiteral("other"));
    runUpload();
    // What was sent is remembered per destination: the four files go out once more to the new
    // folder, which makes 2 × 4 + 1 = 9.
    QCOMPARE(server.receivedFiles().size(), 2 * site.size() + 1);
}

void tst_NivoWebGenFTP::failedUploadIsSentNextTime()
{
    FtpTestServer server;
    useServer(server);
    const QStringList site = {QStringLiteral("background.jpg"), QStringLiteral("index.html")};
    writeSite(site);
    // The login fails, so nothing reaches the server and no file may be noted as sent.
    passwords.value = QStringLiteral("wrong");
    runUpload();
    QVERIFY(server.receivedFiles().isEmpty());
    passwords.value = FtpTestServer::password();
    runUpload();
    // If a file were noted as sent before the server had accepted it, this second upload would
    // skip both as unchanged.
    QCOMPARE(server.receivedFiles(), site);
}

void tst_NivoWebGenFTP::fileCutOffIsSentNextTime()
{
    const QStringList site = {QStringLiteral("index.html")};
    writeSite(site);
    auto server = std::make_unique<FtpTestServer>();
    // The three servers of this test follow each other on one port, so to the uploader they are
    // the same destination. Each keeps its own list of received files.
    const int port = server->listeningPort();
    useServer(*server);
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    ftp->setTimeLimit(1.0);
    // Sends index.html alone, with a fresh list each time. The macro inside returns from the
    // lambda only, so the checks after each call are what stops the test.
    const auto uploadSite = [&] {
        ftp->resetUpload();
        ftp->addToUploadList(QStringLiteral("index.html"));
        ftp->doUpload();
        QTRY_VERIFY_WITH_TIMEOUT(!ftp->isUploading(), generous);
    };
    uploadSite();
    QCOMPARE(server->receivedFiles(), site);

    // A new version is cut off on its way: the server may hold a part of it.
    writeSiteFile(QStringLiteral("index.html"), "a new index");
    // Gives up the port before the silent server takes it over.
    server.reset();
    FtpTestServer silent(FtpTestServer::Mode::Silent, port);
    QVERIFY(silent.isRunning());
    // The server does not answer, so the limit of one second ends this upload. From here on the
    // uploader cannot know what the server holds under this name.
    uploadSite();
    QVERIFY(log.contains(QStringLiteral("FTP Upload timed out. Cancelling upload.")));
    // Frees the port again for the third server.
    silent.stop();

    // Back to the first version, the one last sent whole: it is sent again all the same.
    writeSite(site);
    FtpTestServer again(FtpTestServer::Mode::Normal, port);
    QVERIFY(again.isRunning());
    uploadSite();
    // The content equals the last version sent whole, so comparing digests alone would skip it and
    // might leave a partial file on the server. The interrupted attempt must therefore have made
    // the old digest invalid.
    QCOMPARE(again.receivedFiles(), site);
}

void tst_NivoWebGenFTP::tlsCertificatesAreChecked_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted certificate") << true;
    QTest::newRow("unknown certificate") << false;
}

void tst_NivoWebGenFTP::tlsCertificatesAreChecked()
{
    QFETCH(bool, trusted);
    FtpTestServer server(FtpTestServer::Mode::Tls);
    QVERIFY(server.isRunning());
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setObject(server.url().replace(QStringLiteral("ftp://"), QStringLiteral("ftps://")),
                 QStringLiteral("FTPURL"));
    s->setObject(FtpTestServer::user(), QStringLiteral("FTPUser"));
    // The server's own certificate is given as the authority, which makes it acceptable in this
    // row. This has to happen before doUpload() opens the connection.
    if (trusted)
        NivoWebGenFTP::sharedInstance()->setCertificateAuthorities(server.certificateFile());
    writeSite({QStringLiteral("index.html")});
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    ftp->resetUpload();
    ftp->addToUploadList(QStringLiteral("index.html"));
    ftp->doUpload();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Web page upload finished.")), generous);
    // The control connection is encrypted before the user name goes out; a certificate that no
    // trusted authority signed ends it there. (This test server's encrypted data connections
    // do not work with libcurl, so the file itself is not compared.)
    const bool refused =
        log.contains(QStringLiteral("FTP: SSL certificate problem: self-signed certificate"));
    // One check for both rows: with trusted true the error must be absent, with trusted false it
    // must be there. The wording comes from libcurl and its TLS library, so a library that words
    // it differently fails the second row.
    QVERIFY2(refused != trusted, qPrintable(log.join(u'\n')));
    if (!trusted)
        QVERIFY(server.receivedFiles().isEmpty());
}

void tst_NivoWebGenFTP::quitLetsTheUploadFinish()
{
    FtpTestServer server;
    useServer(server);
    const QStringList site =
        QStringList{QStringLiteral("background.jpg"), QStringLiteral("index.html"),
                    QStringLiteral("menu.html"), QStringLiteral("stats.html")};
    writeSite(site);
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    // With no upload running the call returns false and must not run the callback; the caller can
    // then quit at once.
    QVERIFY(!ftp->finishBeforeQuit([] { QFAIL("nothing runs"); }));
    ftp->upload();
    bool done = false;
    // Called right after upload(), so practically the whole transfer still lies ahead. True means
    // that the callback will report the end, and the program has to keep its event loop running
    // until then.
    QVERIFY(ftp->finishBeforeQuit([&done] { done = true; }));
    QTRY_VERIFY_WITH_TIMEOUT(done, generous);
    // A server that answers gets all four files, although quitting was asked for at the very
    // start.
    QCOMPARE(server.receivedFiles(), site);
}

void tst_NivoWebGenFTP::quitEndsAnUploadAtItsTimeLimit()
{
    FtpTestServer server(FtpTestServer::Mode::Silent);
    useServer(server);
    writeSite({QStringLiteral("background.jpg"), QStringLiteral("index.html")});
    NivoWebGenFTP *ftp = NivoWebGenFTP::sharedInstance();
    // The limit goes on counting while the program waits to quit, so a silent server holds it up
    // for about a second.
    ftp->setTimeLimit(1.0);
    ftp->upload();
    bool done = false;
    QVERIFY(ftp->finishBeforeQuit([&done] { done = true; }));
    QTRY_VERIFY_WITH_TIMEOUT(done, generous);
    // When the callback runs, the upload must already be over and not merely asked to stop.
    QVERIFY(!ftp->isUploading());
    QVERIFY2(
        loggedWhole(log, QStringLiteral("FTP: Not sent (Nivo quit before the upload finished): "
                                        "background.jpg, index.html, menu.html, stats.html, "
                                        "favicon.svg, favicon.png, conditions1.html, "
                                        "journal1.html, ") +
                             graphsOf(1).join(QStringLiteral(", "))),
        qPrintable(log.join(u'\n')));
}

void tst_NivoWebGenFTP::connectionTest_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("url");   // "SERVER" stands for the test server's address
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("passed");
    const QString user = FtpTestServer::user();
    const QString pw = FtpTestServer::password();
    // The checks run in the order user, password, address, and each of these rows leaves one field
    // blank.
    QTest::newRow("blank user") << QString() << pw << QStringLiteral("SERVER")
                                << QStringLiteral("Failed: User Name is blank. Test Stopped.")
                                << false;
    QTest::newRow("blank password")
        << user << QString() << QStringLiteral("SERVER")
        << QStringLiteral("Failed: Password is blank. Test Stopped.") << false;
    QTest::newRow("blank address")
        << user << pw << QString() << QStringLiteral("Failed: URL is blank. Test Stopped.")
        << false;
    const QString badlyFormed = QStringLiteral(
        "Failed: Badly formed ftp URL; must begin with 'ftp://', 'ftps://' or 'sftp://'");
    // The scheme is compared with regard to case, so capitals are refused like a wrong scheme.
    QTest::newRow("capital scheme")
        << user << pw << QStringLiteral("FTP://127.0.0.1") << badlyFormed << false;
    QTest::newRow("shorter than the scheme")
        << user << pw << QStringLiteral("ftp:") << badlyFormed << false;
    // Passes the check of the scheme but names no host, and so gets a message of its own.
    QTest::newRow("no host") << user << pw << QStringLiteral("ftp://")
                             << QStringLiteral("Failed: The URL is not valid.") << false;
    QTest::newRow("wrong password")
        << user << QStringLiteral("wrong") << QStringLiteral("SERVER")
        << QStringLiteral("Failed: Failed to open connection. Check name and password.") << false;
    QTest::newRow("passes") << user << pw << QStringLiteral("SERVER")
                            << QStringLiteral("File 'Nivo_test.html' uploaded OK. Test Passed.")
                            << true;
}

void tst_NivoWebGenFTP::connectionTest()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QFETCH(bool, passed);
    FtpTestServer server;
    QVERIFY(server.isRunning());
    // Rows without the word SERVER keep their address as written.
    url.replace(QStringLiteral("SERVER"), server.url());
    // The stored settings play no part.
    SettingsStore::sharedInstance()->setObject(QStringLiteral("ftp://elsewhere"),
                                               QStringLiteral("FTPURL"));

    FTPConnectionTest test;
    // The spy is set up before the start, so it also catches a signal sent while FTPDetailsTest()
    // is still running, as may happen with input refused at once.
    QSignalSpy finished(&test, &FTPConnectionTest::finished);
    test.FTPDetailsTest(user, password, url);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, generous);
    QCOMPARE(test.text(), expected);
    QCOMPARE(test.passed(), passed);
    // The progress ends at 10.0 for a failed test as well as for a passed one, so a progress bar
    // is not left halfway.
    QCOMPARE(test.progress(), 10.0);
    QVERIFY(!test.isRunning());
    // In the failing rows nothing may have reached the server; in the passing one it is the test
    // file and nothing else.
    QCOMPARE(server.receivedFiles(),
             passed ? QStringList{QStringLiteral("Nivo_test.html")} : QStringList());
}

void tst_NivoWebGenFTP::connectionTestNamesTheCause_data()
{
    QTest::addColumn<QString>("url");   // "SERVER" is the test server's address
    QTest::addColumn<QString>("password");
    // The enum value is kept as an int, and the test casts cause() the same way before it compares
    // them.
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("expected");
    using Cause = FTPConnectionTest::Cause;
    // The address is complete, with a port on which nothing listens, so the server started by the
    // test plays no part in this row.
    QTest::newRow("nothing listens")
        << QStringLiteral("ftp://127.0.0.1:%1").arg(SmtpTestServer::unusedPort())
        << FtpTestServer::password() << int(Cause::ConnectionRefused)
        << QStringLiteral("Failed: The server refused the connection. Check the server's "
                          "address and port.");
    QTest::newRow("wrong password")
        << QStringLiteral("SERVER") << QStringLiteral("wrong") << int(Cause::LoginRefused)
        << QStringLiteral("Failed: Failed to open connection. Check name and password.");
    // The login works and the folder is what fails. Unless asked to, the connection test does not
    // make folders, in contrast to an upload.
    QTest::newRow("no such folder")
        << QStringLiteral("SERVER/www/weather") << FtpTestServer::password()
        << int(Cause::FolderMissing)
        << QStringLiteral("Failed: The folder '/www/weather' does not exist on the server, or "
                          "may not be written to.");
    QTest::newRow("passes") << QStringLiteral("SERVER") << FtpTestServer::password()
                            << int(Cause::None)
                            << QStringLiteral("File 'Nivo_test.html' uploaded OK. Test Passed.");
}

// A failed test says what the server refused: the connection, the login or the folder.
void tst_NivoWebGenFTP::connectionTestNamesTheCause()
{
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(int, cause);
    QFETCH(QString, expected);
    FtpTestServer server;
    QVERIFY(server.isRunning());
    url.replace(QStringLiteral("SERVER"), server.url());
    FTPConnectionTest test;
    QSignalSpy finished(&test, &FTPConnectionTest::finished);
    test.FTPDetailsTest(FtpTestServer::user(), password, url);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, generous);
    QCOMPARE(test.text(), expected);
    // The cause is compared apart from the text, so that callers can rely on it without reading
    // the message.
    QCOMPARE(int(test.cause()), cause);
}

void tst_NivoWebGenFTP::connectionTestMakesTheFolderWhenAsked()
{
    FtpTestServer server;
    QVERIFY(server.isRunning());
    FTPConnectionTest test;
    QSignalSpy finished(&test, &FTPConnectionTest::finished);
    // Has to be set before FTPDetailsTest() starts the run. With the same address and without this
    // call, the row "no such folder" above fails.
    test.setCreateMissingFolder(true);
    test.FTPDetailsTest(FtpTestServer::user(), FtpTestServer::password(),
                        server.url(QStringLiteral("www/weather")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, generous);
    QVERIFY2(test.passed(), qPrintable(test.text()));
    // Looks at the server's disk, not at its list: both levels, www and weather, must exist for
    // the file to be there.
    QVERIFY(QFileInfo(server.root() + QStringLiteral("/www/weather/Nivo_test.html")).isFile());
}

// Builds a main() with a QCoreApplication: the waits and timers need an event loop, but no window
// system has to be present.
QTEST_GUILESS_MAIN(tst_NivoWebGenFTP)
#include "tst_NivoWebGenFTP.moc"
