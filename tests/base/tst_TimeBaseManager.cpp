#include "ManualClock.h"
#include "TestProfile.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

class tst_TimeBaseManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fetchScheduleCountsFromStartUp();
    void resetFetchTimerRestartsTheSchedule();
    void pollTimersRestartInsteadOfDoubling_data();
    void pollTimersRestartInsteadOfDoubling();
    void oneShotOverwriteLetsTheEarlierRunOut();
    void dockTimerTakesANewIntervalAtOnce();
    void wakeUpWindow();
    void clockTimesAreTheManualClock();
};

void tst_TimeBaseManager::fetchScheduleCountsFromStartUp()
{
    TestProfile profile;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    TimeBaseManager *timeBase = TimeBaseManager::sharedInstance();
    QSignalSpy ticks(timeBase, &TimeBaseManager::getWeatherTick);
    timeBase->init(SettingsStore::sharedInstance()->floatForKey(Keys::dockUpdateTime));
    profile.clock()->advance(100);
    timeBase->setup_initial_fetch_timer(5);   // the argument does not change the delay
    profile.clock()->advance(1.9);
    QCOMPARE(ticks.size(), 0);
    profile.clock()->advance(0.2);
    QCOMPARE(ticks.size(), 1);
    profile.clock()->advance(900 - 102.1 - 0.01);
    QCOMPARE(ticks.size(), 1);
    profile.clock()->advance(0.02);   // 900 s after init, not after the first fetch
    QCOMPARE(ticks.size(), 2);
    profile.clock()->advance(900);
    QCOMPARE(ticks.size(), 3);
}

void tst_TimeBaseManager::resetFetchTimerRestartsTheSchedule()
{
    TestProfile profile;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    TimeBaseManager *timeBase = TimeBaseManager::sharedInstance();
    QSignalSpy ticks(timeBase, &TimeBaseManager::getWeatherTick);
    timeBase->init(SettingsStore::sharedInstance()->floatForKey(Keys::dockUpdateTime));
    profile.clock()->advance(600);
    timeBase->reset_fetch_timer();
    profile.clock()->advance(899);
    QCOMPARE(ticks.size(), 0);   // the old schedule (due at 900) is gone
    profile.clock()->advance(1);
    QCOMPARE(ticks.size(), 1);
}

void tst_TimeBaseManager::pollTimersRestartInsteadOfDoubling_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<double>("interval");
    QTest::newRow("upload poll") << 0 << 0.2;
    QTest::newRow("FTP test poll") << 1 << 0.3;
    QTest::newRow("SMS poll") << 2 << 1.0;
    QTest::newRow("imagery animation") << 3 << 0.5;
}

void tst_TimeBaseManager::pollTimersRestartInsteadOfDoubling()
{
    QFETCH(int, which);
    QFETCH(double, interval);
    TestProfile profile;
    TimeBaseManager *tb = TimeBaseManager::sharedInstance();
    using Start = std::function<void()>;
    using Stop = std::function<void()>;
    struct Case
    {
        Start start;
        Stop stop;
        void (TimeBaseManager::*signal)();
    };
    const Case cases[] = {
        {[tb] { tb->startUploadPollTimer(); }, [tb] { tb->stopUploadPollTimer(); },
         &TimeBaseManager::uploadPollTick},
        {[tb] { tb->startFTPTestPollTimer(); }, [tb] { tb->stopFTPTestPollTimer(); },
         &TimeBaseManager::ftpTestPollTick},
        {[tb] { tb->startSMSPollTimer(); }, [tb] { tb->stopSMSPollTimer(); },
         &TimeBaseManager::smsPollTick},
        {[tb] { tb->setImageryAnimationTimer(0.5); }, [tb] { tb->stopImageryAnimationTimer(); },
         &TimeBaseManager::imageryAnimationTick},
    };
    const Case &c = cases[which];
    QSignalSpy ticks(tb, c.signal);
    c.start();
    c.start();
    profile.clock()->advance(interval * 10 + interval / 2);
    QCOMPARE(ticks.size(), 10);
    c.stop();
    c.stop();   // stopping twice is harmless
    profile.clock()->advance(interval * 10);
    QCOMPARE(ticks.size(), 10);
}

void tst_TimeBaseManager::oneShotOverwriteLetsTheEarlierRunOut()
{
    TestProfile profile;
    TimeBaseManager *tb = TimeBaseManager::sharedInstance();
    QSignalSpy quit(tb, &TimeBaseManager::quitTimerFired);
    QSignalSpy status(tb, &TimeBaseManager::statusBarExpired);
    tb->start_quit_timer();
    tb->setupStatusBarUpdateTimer();
    profile.clock()->advance(1);
    tb->start_quit_timer();
    tb->setupStatusBarUpdateTimer();   // re-armed: the first one never fires
    profile.clock()->advance(1);
    QCOMPARE(quit.size(), 1);
    profile.clock()->advance(1);
    QCOMPARE(quit.size(), 2);
    profile.clock()->advance(7.5);   // the first status timer was due at 10
    QCOMPARE(status.size(), 0);
    profile.clock()->advance(0.6);
    QCOMPARE(status.size(), 1);
}

void tst_TimeBaseManager::dockTimerTakesANewIntervalAtOnce()
{
    TestProfile profile;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    TimeBaseManager *tb = TimeBaseManager::sharedInstance();
    QSignalSpy dock(tb, &TimeBaseManager::dockIconTick);
    tb->init(SettingsStore::sharedInstance()->floatForKey(Keys::dockUpdateTime));
    profile.clock()->advance(10.5);
    QCOMPARE(dock.size(), 2);   // the registered "5.0"
    SettingsStore::sharedInstance()->setFloat(2.0f, QStringLiteral("dockUpdateTime"));
    tb->update_dock_update_timer(
        SettingsStore::sharedInstance()->floatForKey(Keys::dockUpdateTime));
    profile.clock()->advance(10.5);
    QCOMPARE(dock.size(), 7);
}

void tst_TimeBaseManager::wakeUpWindow()
{
    TestProfile profile;
    TimeBaseManager *tb = TimeBaseManager::sharedInstance();
    QVERIFY(!tb->isWakeUpTimerRunning());
    tb->startJustWokenUpTimer();
    profile.clock()->advance(299);
    QVERIFY(tb->isWakeUpTimerRunning());
    profile.clock()->advance(2);
    QVERIFY(!tb->isWakeUpTimerRunning());
}

void tst_TimeBaseManager::clockTimesAreTheManualClock()
{
    TestProfile profile(QDateTime(QDate(2026, 7, 4), QTime(9, 30, 15, 700)));
    TimeBaseManager *tb = TimeBaseManager::sharedInstance();
    QCOMPARE(tb->getCurrentTimeAsDate(), QDateTime(QDate(2026, 7, 4), QTime(9, 30, 15, 700)));
    QCOMPARE(tb->getCurrentTimeAsCalendarDate(), QDateTime(QDate(2026, 7, 4), QTime(9, 30, 15)));
    // 2026-07-04 08:30:15.7 UTC (British Summer Time) in seconds since 2001.
    QCOMPARE(tb->getCoreCurrentTimeSinceReferenceDate(), 804846615.7);
}

QTEST_GUILESS_MAIN(tst_TimeBaseManager)
#include "tst_TimeBaseManager.moc"
