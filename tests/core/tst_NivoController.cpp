/*
 * Takes a NivoController through its life: start-up, the first fetch, sleep and wake, status
 * messages, release notes and quitting. Each case builds a TestProfile, a recording user interface
 * and then the controller, and most run the whole start-up before acting. Results are read from
 * the shared log, the counters of the recorded interface and signal spies, while the manual clock
 * replaces waiting for the schedule. The quit cases let the real event loop run where a queued
 * quit, a decoder process or a left-over start-up step is involved. The modem case drives the
 * modem's state machine by hand.
 */
#include "ControllerStartUp.h"
#include "FakePowerMonitor.h"
#include "ManualClock.h"
#include "RecordingUiHost.h"
#include "SimulatedModem.h"
#include "TestProfile.h"
#include "TestReadings.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "core/AlertWiring.h"
#include "core/FetchSchedule.h"
#include "core/NivoController.h"
#include "core/WeatherFetchCycle.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/NivoDataManager.h"
#include "notify/modem.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

class tst_NivoController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void greeting_data();
    void greeting();
    void startUpSequence();
    void startUpWelcomeUsesTheClockHour();
    void sleep_data();
    void sleep();
    void wakeWithoutSleepIsIgnored();
    void sleepWaitsForTheSaves();
    void powerNotificationsReachTheController();
    void missingPowerServiceIsLoggedAndRunsOn();
    void statusMessagesReturnToTheBuildText();
    void releaseNotesOnceAfterANewBuild();
    void firstFetchStartsWhileTheWelcomeWaits();
    void unwritableWorkingFolderStopsStartUp();
    void quitRunsTerminationInOrder();
    void quitDuringStartUp_data();
    void quitDuringStartUp();
    void quitHangsUpAnAlertMessageBeingSent();
};

void tst_NivoController::greeting_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("greeting");
    // The rows take both ends of each range: 0 to 4, 5 to 11, 12 to 17 and 18 to 23. The greeting
    // stops at the first letter of "welcome", since its capital depends on the sentence before;
    // the rest is added when the line is logged.
    QTest::newRow("04") << 4 << "***Good morning. My it's early! W";
    QTest::newRow("00") << 0 << "***Good morning. My it's early! W";
    QTest::newRow("05") << 5 << "***Good morning and w";
    QTest::newRow("11") << 11 << "***Good morning and w";
    QTest::newRow("12") << 12 << "***Good afternoon and w";
    QTest::newRow("17") << 17 << "***Good afternoon and w";
    QTest::newRow("18") << 18 << "***Good evening and w";
    QTest::newRow("23") << 23 << "***Good evening and w";
}

void tst_NivoController::greeting()
{
    QFETCH(int, hour);
    QFETCH(QString, greeting);
    TestProfile profile;
    QCOMPARE(NivoController::greetingForHour(hour), greeting);
}

void tst_NivoController::startUpSequence()
{
    // The order of these locals matters in the whole file: they are destroyed in reverse, so the
    // controller goes before the interface it points to, and the profile goes last.
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    // Both spies have to exist before runStartUp(), because a signal sent earlier would not be
    // counted.
    QSignalSpy finished(&controller, &NivoController::startupFinished);
    QSignalSpy bootLines(LogManager::sharedInstance(), &LogManager::bootProgress);
    QVERIFY(!controller.areWeBooted());
    QVERIFY(controller.isPanther());
    QVERIFY(runStartUp(&controller));
    QVERIFY(controller.areWeBooted());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(ui.logWindowShown, 1);   // logWinOpen is registered as "1"
    QCOMPARE(ui.bootMaximum, 20);
    QCOMPARE(ui.windowsReopened, 1);
    QCOMPARE(ui.statusText, QStringLiteral("Nivostat 1.0.8989"));
    const QString log = LogManager::sharedInstance()->logText();
    QVERIFY(log.contains(QLatin1String("Starting Nivostat 1.0.8989...")));
    // The build's details are in the log for a developer, not in the boot window's words.
    QVERIFY(log.contains(QLatin1String("Build 8989, compiled ")));
    QVERIFY(!bootLines.isEmpty());
    // The second argument of bootProgress is the text shown. It is checked line by line for
    // internal names that may stand in the full log but not in the boot window.
    for (const QList<QVariant> &line : bootLines) {
        const QString bootLine = line.at(1).toString();
        QVERIFY2(!bootLine.contains(QLatin1String("Watchdog")) &&
                     !bootLine.contains(QLatin1String("StatsManager")) &&
                     !bootLine.contains(QLatin1String("Keychain")) &&
                     !bootLine.contains(QLatin1String("compiled")),
                 qPrintable(bootLine));
    }
    QVERIFY(log.indexOf(QLatin1String("Finding the weather sources...")) <
            log.indexOf(QLatin1String("Finished loading.")));
    // Start-up leaves this file in the decoders' working folder, the same folder that
    // unwritableWorkingFolderStopsStartUp() blocks.
    QVERIFY(QFile::exists(NivoPaths::decoderWorkingDir() + QStringLiteral("/bootdiskcheck")));
    QCOMPARE(SettingsStore::sharedInstance()->integerForKey(QStringLiteral("buildNumber")), 8989);

    // The first fetch comes 2 seconds after start-up.
    QSignalSpy fetch(controller.fetchSchedule(), &FetchSchedule::due);
    // 1.9 s is just before the 2-second mark and 1.9 + 0.2 = 2.1 s just after it.
    profile.clock()->advance(1.9);
    QCOMPARE(fetch.size(), 0);
    profile.clock()->advance(0.2);
    QCOMPARE(fetch.size(), 1);
}

void tst_NivoController::startUpWelcomeUsesTheClockHour()
{
    // One minute before five: the greeting goes by the hour 4 and does not round up to 5.
    TestProfile profile(QDateTime(QDate(2026, 12, 18), QTime(4, 59)));
    RecordingUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    QVERIFY(LogManager::sharedInstance()->logText().endsWith(
        QLatin1String("***Good morning. My it's early! Welcome to Nivostat!***")));
}

void tst_NivoController::sleep_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("reinitialised");
    // Missed updates are whole periods of 900 s, and a single one is enough to re-initialize. The
    // test adds half a second to each figure: 1799.5 s is 1.99 periods and 29.99 minutes, logged
    // as 1 update and 29 minutes, so both are cut off and not rounded.
    QTest::newRow("899") << 899 << "Nivo was asleep for 899 seconds and missed no updates."
                         << false;
    QTest::newRow("900") << 900
                         << "Nivo was asleep for 15 minutes and missed 1 updates. Re-initializing."
                         << true;
    QTest::newRow("1800") << 1800
                          << "Nivo was asleep for 30 minutes and missed 2 updates. Re-initializing."
                          << true;
    QTest::newRow("1799.9") << 1799
                            << "Nivo was asleep for 29 minutes and missed 1 updates. "
                               "Re-initializing."
                            << true;
}

void tst_NivoController::sleep()
{
    QFETCH(int, seconds);
    QFETCH(QString, line);
    QFETCH(bool, reinitialised);
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    // By now the start-up fetch has passed and the next regular one is due 900 s after the start,
    // so a schedule that was not restarted on waking would show in the counts below.
    profile.clock()->advance(100);

    // A static call that finds the controller by itself; justWoken() below confirms that it was
    // the one made here.
    NivoController::do_sleep();
    QVERIFY(LogManager::sharedInstance()->logText().endsWith(QStringLiteral(
        "***WARNING*** This Mac\u2122 is going to sleep, Nivo will not issue any email alerts.")));
    // Asleep: the machine runs no timers.
    profile.clock()->setNow(profile.clock()->now() + seconds + 0.5);
    // Created after the sleep, so fetches from before it are not in the count.
    QSignalSpy fetch(controller.fetchSchedule(), &FetchSchedule::due);
    NivoController::do_awake();
    const QString log = LogManager::sharedInstance()->logText();
    QVERIFY2(log.contains(line), qPrintable(log.right(300)));
    QCOMPARE(log.contains(QLatin1String("Locations re-initialized.")), reinitialised);
    QVERIFY(controller.justWoken());

    // A first fetch 2 s after waking, then the schedule counts 900 s from the wake.
    profile.clock()->advance(2.1);
    // The number of ticks around the wake is taken as a base and not fixed at one; what follows
    // asks for exactly one more.
    const qsizetype afterFirst = fetch.size();
    QVERIFY(afterFirst >= 1);
    // This reaches 899.95 s after the wake, and the next 0.1 s carries the clock past 900.
    profile.clock()->advance(900 - 2.1 - 0.05);
    QCOMPARE(fetch.size(), afterFirst);
    profile.clock()->advance(0.1);
    QCOMPARE(fetch.size(), afterFirst + 1);
}

// The machine may never wake: a save still with the worker is on disk before the sleep.
void tst_NivoController::sleepWaitsForTheSaves()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    NivoDataManager *manager = controller.get_Nivodatamanager(0);
    QVERIFY(manager);
    // Deliberately without waitForSaves(): the save may still be under way when the sleep is
    // announced, and do_sleep() itself has to wait for it.
    manager->insert(measuredReading(21.5f, 5, 21, 40, 1012, 3, 90, 0), {}, true);

    NivoController::do_sleep();
    QVERIFY(!manager->hasUnsavedMonths());
    const QDateTime now = NivoTime::toDateTime(profile.clock()->now());
    // Read from the file and not from the manager, whose memory would hold the reading even if
    // nothing had been written.
    const MonthFileReader::LoadResult month =
        MonthFileReader::loadDictionary(manager->getPathForDate(now, false));
    QCOMPARE(month.status, MonthReadStatus::Ok);
    QCOMPARE(month.month.sampleAt(MonthFilePaths::slotOfDate(now)).temperature_C, 21.5f);
}

void tst_NivoController::wakeWithoutSleepIsIgnored()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    // The whole log is compared, so a stray wake must not add a single line, neither a sleep time
    // nor a re-initialization.
    const QString before = LogManager::sharedInstance()->logText();
    NivoController::do_awake();
    QCOMPARE(LogManager::sharedInstance()->logText(), before);
    QVERIFY(!controller.justWoken());
}

void tst_NivoController::powerNotificationsReachTheController()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    // True makes the service available, false in the next case makes it missing. The monitor
    // replaces the direct do_sleep() and do_awake() calls and so checks the connection made by
    // watchPower().
    FakePowerMonitor power(true);
    controller.watchPower(&power);
    power.sleep();
    QVERIFY(LogManager::sharedInstance()->logText().contains(QLatin1String("is going to sleep")));
    // 60 s is under one period of 900 s, hence the wording in seconds with no updates missed.
    profile.clock()->setNow(profile.clock()->now() + 60);
    power.wake();
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QLatin1String("Nivo was asleep for 60 seconds and missed no updates.")));
}

void tst_NivoController::missingPowerServiceIsLoggedAndRunsOn()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    FakePowerMonitor power(false);
    controller.watchPower(&power);
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QLatin1String("Sleep and wake notifications are not available (no system bus)")));
    // A missing service costs a log line but must not fail the start-up.
    QVERIFY(runStartUp(&controller));
}

void tst_NivoController::statusMessagesReturnToTheBuildText()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    controller.setStatusBarText(QStringLiteral("first"));
    profile.clock()->advance(5);
    // The second message restarts the 10-second wait. At 5 + 9.9 = 14.9 s it is still shown,
    // although the first one's time ran out at 10 s; at 15.1 s the build text is back.
    controller.setStatusBarText(QStringLiteral("second"));
    profile.clock()->advance(9.9);
    QCOMPARE(ui.statusText, QStringLiteral("second"));
    profile.clock()->advance(0.2);
    QCOMPARE(ui.statusText, NivoController::buildText());
}

void tst_NivoController::releaseNotesOnceAfterANewBuild()
{
    TestProfile profile;
    {
        // The inner block ends the first controller before the second begins, while the profile
        // outside it stays, so what the first run stored is what the second one finds.
        RecordingUiHost ui;
        NivoController controller(&ui);
        QVERIFY(controller.isInstalled());
        controller.update_weather();
        controller.update_weather();
        QCOMPARE(ui.releaseNotesShown, 1);
        QCOMPARE(ui.alerts.size(), 1);   // the manual is offered once
        QCOMPARE(ui.alerts.first().title, QStringLiteral("Welcome To Nivostat"));
        QCOMPARE(ui.manualShown, 0);   // answered "No"
    }
    RecordingUiHost second;
    NivoController again(&second);
    // Mind the sense of isInstalled(): it is true on the first run with this profile and false on
    // the next, so it marks a new build and not a finished installation.
    QVERIFY(!again.isInstalled());
    again.update_weather();
    QCOMPARE(second.releaseNotesShown, 0);
    QCOMPARE(second.alerts.size(), 0);
}

// The welcome question of a first run does not hold the first fetch until it is answered.
void tst_NivoController::firstFetchStartsWhileTheWelcomeWaits()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    QSignalSpy steps(controller.fetchCycle(), &WeatherFetchCycle::stepStarted);
    controller.update_weather();
    QCOMPARE(ui.alerts.size(), 1);
    QCOMPARE(ui.alerts.first().title, QStringLiteral("Welcome To Nivostat"));
    // The interface holds the answer back as a callback, so the question is still open while the
    // fetch steps are checked.
    QCOMPARE(ui.pendingAnswers.size(), 1);   // not answered yet
    QVERIFY(steps.size() >= 1);
    QCOMPARE(steps.first().at(0).toInt(), 0);
    QCOMPARE(ui.manualShown, 0);
    // Takes the callback out of the list and calls it with the button position, 0 for "Yes"; the
    // manual opens only at this point.
    ui.pendingAnswers.takeFirst()(0);   // "Yes"
    QCOMPARE(ui.manualShown, 1);
    // Asked once.
    controller.update_weather();
    QCOMPARE(ui.alerts.size(), 1);
}

void tst_NivoController::unwritableWorkingFolderStopsStartUp()
{
    TestProfile profile;
    // A plain file where the decoders' working folder should be: nothing can be written there.
    const QString working = NivoPaths::decoderWorkingDir();
    // Checked first, because the test is about to create a file at this path.
    QVERIFY(!working.startsWith(NivoPaths::resourceDir()));
    // Makes the parent folder but not the working folder itself, so that opening the path for
    // writing creates a plain file in its place.
    QDir().mkpath(QFileInfo(working).path());
    QFile blocker(working);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RecordingUiHost ui;
    NivoController controller(&ui);
    QSignalSpy failed(&controller, &NivoController::startupFailed);
    QVERIFY(!runStartUp(&controller));
    QCOMPARE(failed.size(), 1);
    QVERIFY(!controller.areWeBooted());
    QCOMPARE(ui.alerts.size(), 1);
    QCOMPARE(ui.alerts.first().title, QStringLiteral("Installation Check"));
    // Quit is the single button offered, as start-up cannot go on from here.
    QCOMPARE(ui.alerts.first().buttons, QStringList{QStringLiteral("Quit")});
}

void tst_NivoController::quitRunsTerminationInOrder()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    // Zero cycles asks for a quit straight after start-up, without a fetch to wait for.
    controller.setQuitAfterCycles(0);
    QSignalSpy terminating(&controller, &NivoController::terminating);
    // Starts at -1 so that 0 below proves two things: the slot did run, and nothing had been
    // terminated at that moment.
    qsizetype terminatingAtStartUpEnd = -1;
    connect(&controller, &NivoController::startupFinished, this,
            [&] { terminatingAtStartUpEnd = terminating.size(); });
    QVERIFY(runStartUp(&controller));
    QCOMPARE(terminatingAtStartUpEnd, 0);   // the quit is queued after start-up
    // Keeps the event loop turning until the queued quit has been carried out.
    QTRY_COMPARE(terminating.size(), 1);
    QVERIFY(controller.shuttingDown());
    QCOMPARE(ui.dockIconReset, 1);
    controller.NivoQuit();   // a second request does nothing more
    QCOMPARE(terminating.size(), 1);
}

void tst_NivoController::quitDuringStartUp_data()
{
    QTest::addColumn<bool>("whileADecoderAnswers");
    QTest::newRow("as it begins") << false;
    QTest::newRow("while a decoder is slow to answer") << true;
}

void tst_NivoController::quitDuringStartUp()
{
    QFETCH(bool, whileADecoderAnswers);
    TestProfile profile;
    // A resource folder of its own, holding one decoder, so the scan of start-up has just the slow
    // one to ask. It must be set before the controller starts looking.
    const QString resources = profile.path() + QStringLiteral("/resources");
    const QString decoder = resources + QStringLiteral("/Decoders/slow_identity.py");
    QDir().mkpath(resources + QStringLiteral("/Decoders"));
    QVERIFY(QFile::copy(QStringLiteral(NIVO_FIXTURES_DIR "/decoders/slow_identity.py"), decoder));
    NivoPaths::setResourceDir(resources);
    // 60 s is far longer than the waits in this case, so the decoder cannot finish by itself
    // before the quit. The guard below clears the variable even when a failed check leaves the
    // function early; later cases would otherwise inherit it.
    qputenv("NIVO_TEST_IDENTITY_SECONDS", "60");
    const auto restore = qScopeGuard([] { qunsetenv("NIVO_TEST_IDENTITY_SECONDS"); });

    RecordingUiHost ui;
    NivoController controller(&ui);
    QSignalSpy finished(&controller, &NivoController::startupFinished);
    QSignalSpy terminating(&controller, &NivoController::terminating);
    // Called directly instead of runStartUp(), because the quit has to arrive while start-up is
    // still going on.
    controller.awakeFromNib();
    const QString pidFile = resources + QStringLiteral("/Decoders/slow_identity.pid");
    // The process id file shows that the decoder is really running. The other row skips this and
    // quits before the event loop has turned.
    if (whileADecoderAnswers)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 20000);
    controller.NivoQuit();
    QCOMPARE(terminating.size(), 1);
    QVERIFY(!NivoToolManager::existingInstance()->isScanning());

    // The rest of the start-up would be queued by now; it must not run.
    QTest::qWait(300);
    QCOMPARE(finished.size(), 0);
    QVERIFY(!controller.areWeBooted());
    QVERIFY(!controller.get_Nivodatamanager(0));
    QVERIFY(!LogManager::sharedInstance()->logText().contains(QLatin1String("Loading Location")));
    if (whileADecoderAnswers) {   // the decoder asked was ended, not left behind
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().toLongLong());
        QVERIFY(pid > 0);
        // Signal 0 sends nothing and only asks whether the process exists. The check is repeated
        // because a process may take a moment to disappear after it has been told to end.
        QTRY_VERIFY(::kill(pid, 0) != 0);
    }
}

void tst_NivoController::quitHangsUpAnAlertMessageBeingSent()
{
    TestProfile profile;
    SimulatedModem line;
    RecordingUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    QVERIFY(LogManager::sharedInstance()->logText().contains(QLatin1String("SMS Manager loaded.")));
    SettingsStore *settings = SettingsStore::sharedInstance();
    // The device and both numbers are stored after start-up, so they have to be in place before
    // sendSMS() is called.
    settings->setObject(line.devicePath(), QStringLiteral("SMSModemDevice"));
    settings->setObject(QStringLiteral("01632960123"), QStringLiteral("SMSCentreNumber"));
    settings->setObject(QStringLiteral("07700900123"), QStringLiteral("SMSTelNumber"));

    modem *smsModem = modem::existingInstance();
    QVERIFY(smsModem);
    controller.alertWiring()->sendSMS(QStringLiteral("Ice Alert"));   // as an alert sends it
    // Up to the dial; the poll timer's ticks are stood in for by direct calls.
    while (smsModem->smsState() != 5) {
        // Read before the poll, which can move the state on; the value given to serve() belongs to
        // the state that was just handled.
        const int state = smsModem->smsState();
        smsModem->handleSMSPoll();
        line.serve(state == 0 || state == 2 || state == 4 ? 5000 : 0);
    }
    QCOMPARE(line.dialled.size(), 1);

    // The message is now in the middle of a call. Quitting has to end it and close the port, and
    // the closing line must be the last one in the log.
    controller.NivoQuit();
    QVERIFY(!smsModem->isSMSInProgress());
    QVERIFY(LogManager::sharedInstance()->logText().endsWith(
        QLatin1String("MODEM: Modem port is closed.")));
    smsModem->handleSMSPoll();   // a tick already on its way does nothing
    line.serve(0);
    // Still the one call from before, and no block of the message has reached the line, so the
    // late tick neither dialled again nor carried on sending.
    QCOMPARE(line.dialled.size(), 1);
    QVERIFY(line.blocks.isEmpty());
}

QTEST_GUILESS_MAIN(tst_NivoController)
#include "tst_NivoController.moc"
