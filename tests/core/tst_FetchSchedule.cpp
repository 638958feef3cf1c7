/*
 * Drives FetchSchedule on a hand-moved clock and counts its due signals, so waits of 900 seconds
 * need no real time. One case shows that an extra early fetch leaves the regular rhythm alone, the
 * other that a second start() replaces the first.
 */
#include "ManualClock.h"
#include "TestProfile.h"
#include "core/FetchSchedule.h"

#include <QSignalSpy>
#include <QTest>

class tst_FetchSchedule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fetchScheduleCountsFromStartUp();
    void resetFetchTimerRestartsTheSchedule();
};

void tst_FetchSchedule::fetchScheduleCountsFromStartUp()
{
    TestProfile profile;
    FetchSchedule schedule;
    QSignalSpy ticks(&schedule, &FetchSchedule::due);
    schedule.start();
    profile.clock()->advance(100);
    schedule.fetchSoon();
    profile.clock()->advance(1.9);
    QCOMPARE(ticks.size(), 0);
    profile.clock()->advance(0.2);
    QCOMPARE(ticks.size(), 1);
    // The clock stands at 100 + 1.9 + 0.2 = 102.1 s, so this step stops at 899.99 s.
    profile.clock()->advance(900 - 102.1 - 0.01);
    QCOMPARE(ticks.size(), 1);
    profile.clock()->advance(0.02);   // 900 s after the start, not after the first fetch
    QCOMPARE(ticks.size(), 2);
    profile.clock()->advance(900);
    QCOMPARE(ticks.size(), 3);
}

void tst_FetchSchedule::resetFetchTimerRestartsTheSchedule()
{
    TestProfile profile;
    FetchSchedule schedule;
    QSignalSpy ticks(&schedule, &FetchSchedule::due);
    schedule.start();
    profile.clock()->advance(600);
    schedule.start();
    // Now at 1499 s, one second short of 600 + 900.
    profile.clock()->advance(899);
    QCOMPARE(ticks.size(), 0);   // the old schedule (due at 900) is gone
    profile.clock()->advance(1);
    QCOMPARE(ticks.size(), 1);
}

QTEST_GUILESS_MAIN(tst_FetchSchedule)
#include "tst_FetchSchedule.moc"
