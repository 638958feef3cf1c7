/*
 * Checks that the shared TimeBaseManager takes its time from the test profile's clock and gives it
 * as a full date, a calendar date and seconds since a reference date.
 */
#include "ManualClock.h"
#include "TestProfile.h"
#include "base/TimeBaseManager.h"

#include <QSignalSpy>
#include <QTest>

class tst_TimeBaseManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clockTimesAreTheManualClock();
};

void tst_TimeBaseManager::clockTimesAreTheManualClock()
{
    TestProfile profile(QDateTime(QDate(2026, 7, 4), QTime(9, 30, 15, 700)));
    TimeBaseManager *tb = TimeBaseManager::sharedInstance();
    QCOMPARE(tb->getCurrentTimeAsDate(), QDateTime(QDate(2026, 7, 4), QTime(9, 30, 15, 700)));
    // The calendar form drops the 700 milliseconds.
    QCOMPARE(tb->getCurrentTimeAsCalendarDate(), QDateTime(QDate(2026, 7, 4), QTime(9, 30, 15)));
    // 2026-07-04 08:30:15.7 UTC (British Summer Time) in seconds since 2001.
    QCOMPARE(tb->getCoreCurrentTimeSinceReferenceDate(), 804846615.7);
}

QTEST_GUILESS_MAIN(tst_TimeBaseManager)
#include "tst_TimeBaseManager.moc"
