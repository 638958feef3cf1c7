/*
 * Moves a hand-driven clock forward and counts the fired signals of a ProgramTimer, so that
 * intervals of up to five minutes are checked without real waiting. Each test makes its
 * TestProfile first, because the timers run on that profile's clock. It then arms a timer,
 * advances the clock by a chosen amount and compares the count or the active state. Repeating and
 * one-shot timers are covered, and so is a clock exchanged under an armed timer.
 */
#include "ManualClock.h"
#include "TestProfile.h"
#include "base/ProgramTimer.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

// The subsystems' own timers on the program's clock, at the intervals they use.
class tst_ProgramTimer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pollTimersRestartInsteadOfDoubling_data();
    void pollTimersRestartInsteadOfDoubling();
    void oneShotOverwriteLetsTheEarlierRunOut();
    void dockTimerTakesANewIntervalAtOnce();
    void wakeUpWindow();
    void aReplacedClockStopsItsTimers();
};

void tst_ProgramTimer::pollTimersRestartInsteadOfDoubling_data()
{
    QTest::addColumn<double>("interval");
    QTest::newRow("upload poll") << 0.2;
    QTest::newRow("FTP test poll") << 0.3;
    QTest::newRow("SMS poll") << 1.0;
    QTest::newRow("imagery animation") << 0.5;
}

void tst_ProgramTimer::pollTimersRestartInsteadOfDoubling()
{
    QFETCH(double, interval);
    TestProfile profile;
    // The second argument makes the timer repeat; with false it fires once for a start.
    ProgramTimer timer(interval, true);
    QSignalSpy ticks(&timer, &ProgramTimer::fired);
    timer.start();
    timer.start();
    // The extra half interval keeps the last tick away from the edge. At 0.2 the clock moves 2.1
    // seconds, which gives 10 ticks; a second start that doubled the timer would give 20.
    profile.clock()->advance(interval * 10 + interval / 2);
    QCOMPARE(ticks.size(), 10);
    timer.stop();
    timer.stop();   // stopping twice is harmless
    profile.clock()->advance(interval * 10);
    QCOMPARE(ticks.size(), 10);
}

void tst_ProgramTimer::oneShotOverwriteLetsTheEarlierRunOut()
{
    TestProfile profile;
    ProgramTimer quitTimer(2, false);
    ProgramTimer statusTimer(10, false);
    QSignalSpy quit(&quitTimer, &ProgramTimer::fired);
    QSignalSpy status(&statusTimer, &ProgramTimer::fired);
    // startAnother leaves an earlier shot pending, so this timer fires at 2 and at 3. start
    // replaces the pending one, which moves statusTimer from 10 to 11.
    quitTimer.startAnother();
    statusTimer.start();
    profile.clock()->advance(1);
    quitTimer.startAnother();
    statusTimer.start();   // re-armed: the first one never fires
    profile.clock()->advance(1);
    QCOMPARE(quit.size(), 1);
    profile.clock()->advance(1);
    QCOMPARE(quit.size(), 2);
    // The clock goes from 3 to 10.5 here, past 10 but short of 11; the last step takes it to 11.1.
    profile.clock()->advance(7.5);   // the first status timer was due at 10
    QCOMPARE(status.size(), 0);
    profile.clock()->advance(0.6);
    QCOMPARE(status.size(), 1);
}

void tst_ProgramTimer::dockTimerTakesANewIntervalAtOnce()
{
    TestProfile profile;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    ProgramTimer timer(SettingsStore::sharedInstance()->floatForKey(Keys::dockUpdateTime), true);
    QSignalSpy dock(&timer, &ProgramTimer::fired);
    timer.start();
    profile.clock()->advance(10.5);
    QCOMPARE(dock.size(), 2);   // the registered "5.0"
    SettingsStore::sharedInstance()->setFloat(2.0f, QStringLiteral("dockUpdateTime"));
    // The new interval counts from 10.5, so ticks fall at 12.5, 14.5, 16.5, 18.5 and 20.5: five
    // more on top of two.
    timer.start(SettingsStore::sharedInstance()->floatForKey(Keys::dockUpdateTime));
    profile.clock()->advance(10.5);
    QCOMPARE(dock.size(), 7);
}

void tst_ProgramTimer::wakeUpWindow()
{
    TestProfile profile;
    ProgramTimer window(300, false);
    QVERIFY(!window.isActive());
    window.start();
    profile.clock()->advance(299);
    QVERIFY(window.isActive());
    profile.clock()->advance(2);
    QVERIFY(!window.isActive());
}

// A test's new clock replaces the one a timer was armed on: the old timer never fires, and the
// next start takes the new clock.
void tst_ProgramTimer::aReplacedClockStopsItsTimers()
{
    TestProfile profile;
    ProgramTimer timer(1, true);
    QSignalSpy ticks(&timer, &ProgramTimer::fired);
    timer.start();
    // The new clock starts at the old one's time, so the exchange brings no jump. The bare pointer
    // is taken first because setClock receives the ownership.
    auto replacement = std::make_unique<ManualClock>(profile.clock()->now());
    ManualClock *clock = replacement.get();
    TimeBaseManager::sharedInstance()->setClock(std::move(replacement));
    clock->advance(5);
    QCOMPARE(ticks.size(), 0);
    QVERIFY(!timer.isActive());
    timer.start();
    clock->advance(2.5);
    QCOMPARE(ticks.size(), 2);
}

QTEST_GUILESS_MAIN(tst_ProgramTimer)
#include "tst_ProgramTimer.moc"
