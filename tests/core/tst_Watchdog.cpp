/*
 * Tests that a watchdog thread ends a program whose main thread hangs, and leaves it alone
 * otherwise. Because success means that the process dies, decision() starts this executable a
 * second time and main() uses an environment variable to choose between running the tests and
 * playing the child. The child reports through lines on standard output, log text on standard
 * error and its exit code, which the parent compares with the row. A local SMTP server can stand
 * in for the mail host, so the admin mail is checked on arrival. launchNeedsAPort() alone runs a
 * watchdog inside the test process.
 */
#include "SmtpTestServer.h"
#include "base/LogManager.h"
#include "base/MessagePort.h"
#include "base/ScaledClock.h"
#include "base/TimeBaseManager.h"
#include "core/Watchdog.h"
#include "core/WatchdogController.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>

// Each case runs this executable again as a child that plays the program: it starts the
// watchdog with a one-second period and kicks every 0.1 seconds (the timebase runs 100 times
// real time), then blocks its main thread or keeps kicking, as the scenario says.
namespace {
constexpr double childPeriodSeconds = 1.0;

// The flush matters: output to a pipe is buffered, and a line still in the buffer could be lost
// when the watchdog ends the process.
void say(const char *text)
{
    std::fprintf(stdout, "%s\n", text);
    std::fflush(stdout);
}

int runChild(int argc, char **argv, const QByteArray &scenario)
{
    QCoreApplication app(argc, argv);
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->registerStandardDefaults();
    settings->setBool(qgetenv("NIVO_KICKER") == "1", QStringLiteral("kicker"));
    settings->setBool(qgetenv("NIVO_ADMIN_MAIL") == "1", QStringLiteral("sendAdminEmail"));
    settings->setObject(QStringLiteral("admin@example.invalid"), QStringLiteral("Email1"));
    // Without a server address no mail host is set here, which is how the rows without a mail
    // server make the admin mail fail.
    if (const QString server = qEnvironmentVariable("NIVO_TEST_SMTP"); !server.isEmpty()) {
        settings->setObject(server, QStringLiteral("SMTPServer"));
        settings->setBool(true, QStringLiteral("SMTPAllowPlain"));
    }
    settings->synchronize();
    TimeBaseManager::sharedInstance()->setClock(std::make_unique<ScaledClock>(0, 100));

    MessagePort mainPort;
    WatchdogController watchdog(childPeriodSeconds);
    // With app as the context object the lambda runs in the main thread, even if the signal comes
    // from another one. The sleep below therefore blocks the thread that has to kick.
    QObject::connect(&watchdog, &WatchdogController::watchdogRunning, &app, [&] {
        say("running");
        const auto survive = [] {
            say("survived");
            QCoreApplication::quit();
        };
        if (scenario == "block") {
            // This line returns only if the watchdog did not act; with the kicker off, the child
            // goes on to print "survived" and exits with 0.
            QThread::msleep(5000);   // five periods without a kick
            survive();
        } else if (scenario == "short-block") {
            // Kicks, then a block shorter than a period, then kicks again.
            QTimer::singleShot(1500, [] { QThread::msleep(400); });
            QTimer::singleShot(3500, survive);
        } else {
            // Three and a half periods with the main thread free to kick, enough for a watchdog
            // that misses the kicks to strike.
            QTimer::singleShot(3500, survive);
        }
    });
    // A refused launch ends the child before its event loop starts, and the parent then fails on
    // the missing "running" line.
    if (!watchdog.launchWatchdog(&mainPort))
        return 3;
    return app.exec();
}
}   // namespace

class tst_Watchdog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data();
    void decision();
    void launchNeedsAPort();
};

// The expected result, ended, stands before mailServer, which is an input. All four flags are
// bool, so a swapped pair in a row would still compile.
void tst_Watchdog::decision_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("kicker");
    QTest::addColumn<bool>("adminMail");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("mailServer");

    QTest::newRow("blocked main thread ends the process")
        << "block" << true << false << true << false;
    QTest::newRow("blocked, with the admin mail and no mail set up")
        << "block" << true << true << true << false;
    QTest::newRow("blocked, the admin mail delivered") << "block" << true << true << true << true;
    // Mail is switched on and deliverable here, so the row also shows that no alert goes out when
    // the kicker is off.
    QTest::newRow("kicker off never ends it") << "block" << false << true << false << true;
    QTest::newRow("kicks keep it alive") << "kicks" << true << true << false << true;
    QTest::newRow("short block between kicks") << "short-block" << true << true << false << false;
}

void tst_Watchdog::decision()
{
    QFETCH(QString, scenario);
    QFETCH(bool, kicker);
    QFETCH(bool, adminMail);
    QFETCH(bool, ended);
    QFETCH(bool, mailServer);

    SmtpTestServer smtp;
    if (mailServer)
        QVERIFY(smtp.start());
    QTemporaryDir profile;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Gives the child its own configuration and data directories, away from the user's settings
    // and from those of other rows.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("c")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("d")));
    // This variable turns the new process into the child; without it the process would run the
    // whole test again and start children of its own.
    environment.insert(QStringLiteral("NIVO_WATCHDOG_SCENARIO"), scenario);
    environment.insert(QStringLiteral("NIVO_KICKER"), kicker ? QStringLiteral("1") : "0");
    environment.insert(QStringLiteral("NIVO_ADMIN_MAIL"), adminMail ? QStringLiteral("1") : "0");
    if (mailServer)
        environment.insert(QStringLiteral("NIVO_TEST_SMTP"), smtp.url());

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());

    QVERIFY2(out.contains(QStringLiteral("running")), qPrintable(err));
    // The watchdog ends the process with an exit status and not by a signal, so a hung child still
    // counts as a normal exit.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), ended ? Watchdog::hungExitStatus : 0);
    QCOMPARE(out.contains(QStringLiteral("survived")), !ended);

    // A mail is due only when the process is ended and the admin mail is on. A blocked child with
    // the kicker off must therefore log no attempt.
    const bool mailTried = ended && adminMail;
    QCOMPARE(err.contains(QStringLiteral("Nivo: watchdog - Nivo appears to have hung, trying to "
                                         "send admin email.")),
             mailTried);
    // Sent from the watchdog's thread while the main thread hangs.
    QCOMPARE(err.contains(QStringLiteral("Nivo: watchdog - admin email failed. Terminating Nivo.")),
             mailTried && !mailServer);
    smtp.stop();
    const QList<QJsonObject> messages = smtp.messages();
    // Exactly one message when the mail was due and a server was there; a repeated alert fails as
    // well.
    QCOMPARE(messages.size(), mailTried && mailServer ? 1 : 0);
    if (!messages.isEmpty()) {
        QCOMPARE(messages.first().value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Nivo Admin Alert"));
        QVERIFY(messages.first()
                    .value(QStringLiteral("body"))
                    .toString()
                    .contains(QLatin1String("Nivo appears to have hung")));
    }
}

void tst_Watchdog::launchNeedsAPort()
{
    QTemporaryDir profile;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.path()));
    WatchdogController watchdog(childPeriodSeconds);
    // A null port is refused, yet the launch message checked below is already in the log by then.
    QVERIFY(!watchdog.launchWatchdog(nullptr));
    QVERIFY(!watchdog.isWatchdogRunning());
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QStringLiteral("Launching watchdog thread...")));

    MessagePort mainPort;
    QVERIFY(watchdog.launchWatchdog(&mainPort));
    // launchWatchdog() returns before the thread reports in, so the running state has to be waited
    // for.
    QTRY_VERIFY(watchdog.isWatchdogRunning());
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QStringLiteral("Watchdog thread is running.")));
    // A second launch is refused while the first watchdog runs, even with a valid port.
    QVERIFY(!watchdog.launchWatchdog(&mainPort));
}

int main(int argc, char **argv)
{
    // Checked before any application object exists, because runChild() creates its own and a
    // process may have only one at a time.
    const QByteArray scenario = qgetenv("NIVO_WATCHDOG_SCENARIO");
    if (!scenario.isEmpty())
        return runChild(argc, argv, scenario);
    QCoreApplication app(argc, argv);
    tst_Watchdog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Watchdog.moc"
