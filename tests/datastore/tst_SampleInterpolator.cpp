/*
 * Checks how the data store fills empty quarter-hour slots when a real reading arrives after a
 * pause, in memory and in the saved month file. Each test builds a profile and a NivoDataManager,
 * moves the profile's clock, inserts readings through record(), and then inspects the manager by
 * index, the log text and often the file on disk. Manager indices count back from the newest slot,
 * which is 0; month slots count forward from local midnight on the first, 96 to a day. Validation
 * 4 marks a measured sample, 1 a filled or synthesized one and 0 an empty slot.
 */
#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "base/LogManager.h"
#include "base/NivoTime.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/NivoDataManager.h"

#include <QtTest>

// Gap filling after a real reading, including the two daylight-saving changes, when local
// slots and elapsed time part company.
class tst_SampleInterpolator final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsAGapAfterARestart();
    void singleMissingSlot();
    void aGapFillReadsNoOtherMonth();
    void noGapAfterASynthesizedReading();
    void springChangeWithoutAGap();
    void springChangeWithAGap();
    void autumnChangeRepeatsTheHour();
    void autumnChangeWithAGap();
};

namespace {
// Names an instant without ambiguity, which local time cannot do in the hour that occurs twice in
// autumn. The default of 10 seconds places a reading just inside its quarter hour.
double utc(int year, int month, int day, int hour, int minute, int second = 10)
{
    return NivoTime::fromDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC));
}

// `when` reaches the store only through the profile's clock, so the clock has to be set before the
// insert. The tests call this in rising time order.
void record(DataStoreTestProfile &profile, NivoDataManager &manager, double when, float temperature,
            float direction = 180)
{
    profile.setNow(when);
    manager.insert(measuredReading(temperature, 0, temperature, 50, 1000, 5, direction, 0), {},
                   true);
}

// Reads through MonthFileReader and not through the manager, so it shows what was written and not
// what is held in memory. Call waitForSaves() first, or a save still under way can be missed.
MonthDictionary monthOnDisk(int year, int month)
{
    const MonthFileReader::LoadResult loaded =
        MonthFileReader::loadDictionary(MonthFilePaths::pathForMonth(0, year, month));
    return loaded.month;
}

QString log()
{
    return LogManager::sharedInstance()->logText();
}

// Index 0 slot 100 (day 2, 01:00) of March 2007 is about to be written; slot `previous` holds
// the previous reading, the slots after it are empty.
void startAfterRestart(DataStoreTestProfile &profile, NivoDataManager &manager, int previous)
{
    QMap<int, QVariantMap> samples;
    for (int slot = 0; slot <= previous; ++slot) {
        // The two inserts replace whatever marked() put under those keys, so the history ends at
        // exactly 10 degrees and direction 350 and the filled values can be worked out by hand.
        QVariantMap sample = DataStoreTestProfile::marked(2007, 3, slot);
        sample.insert(QStringLiteral("temperature_C"), 10.0);
        sample.insert(QStringLiteral("winddirection_degrees"), 350.0);
        samples.insert(slot, sample);
    }
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    // The file and the clock both have to be in place before init(), which then starts from this
    // history as after a restart.
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 20));
    manager.init();
}
}   // namespace

void tst_SampleInterpolator::fillsAGapAfterARestart()
{
    DataStoreTestProfile profile;
    NivoDataManager manager(0);
    startAfterRestart(profile, manager, 97);
    // Index 0 is slot 100, so the stored reading in slot 97 is index 3, and the empty slots 98 and
    // 99 are indices 2 and 1.
    QCOMPARE(manager.isEntryValid(3), 4);

    const double last = DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30);
    record(profile, manager, last, 13, 20);
    QVERIFY(log().contains(QStringLiteral("Location 1:  Inserted 2 interpolated samples to data "
                                          "set.")));
    QVERIFY(log().contains(QStringLiteral("Location 1:  Saving data set.")));

    // Steps of one third; the direction runs linearly down from 350 to 20.
    QCOMPARE(manager.isEntryValid(2), 1);
    // Three steps lead from slot 97 to slot 100: temperature goes 10, 11, 12, 13 and direction
    // 350, 240, 130, 20, which is -110 a step. The shorter way through north, +10 a step, is not
    // what is expected.
    QCOMPARE(manager.value(SelectorTemperature, 2), 11.0f);
    QCOMPARE(manager.value(SelectorWinddirection, 2), 240.0f);
    QCOMPARE(manager.isEntryValid(1), 1);
    QCOMPARE(manager.value(SelectorTemperature, 1), 12.0f);
    QCOMPARE(manager.value(SelectorWinddirection, 1), 130.0f);
    QCOMPARE(manager.value(SelectorTemperature, 0), 13.0f);
    QCOMPARE(manager.isEntryValid(3), 4);

    // Saved: the file holds them at their slots, stamped from the last-sample time.
    manager.waitForSaves();
    const MonthDictionary month = monthOnDisk(2007, 3);
    QCOMPARE(month.sampleAt(98).validation, 1);
    // Slot 98 is two quarter hours before slot 100, hence 2 x 900 seconds. The stamp keeps the new
    // reading's 30 seconds past the quarter instead of the slot's start.
    QCOMPARE(month.sampleAt(98).time_of_sample, last - 1800);
    QCOMPARE(month.sampleAt(99).winddirection_degrees, 130.0f);
    QCOMPARE(month.sampleAt(100).validation, 4);
    QCOMPARE(month.sampleAt(100).time_of_sample, last);
    QVERIFY(!manager.isDirty());
}

void tst_SampleInterpolator::singleMissingSlot()
{
    DataStoreTestProfile profile;
    NivoDataManager manager(0);
    startAfterRestart(profile, manager, 98);
    record(profile, manager, DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30), 12);
    // One filled slot is logged with the singular "sample", which the plural text would not match.
    // Halfway between 10 and 12 the value is 11.
    QVERIFY(log().contains(QStringLiteral("Location 1:  Inserted 1 interpolated sample to data "
                                          "set.")));
    QCOMPARE(manager.value(SelectorTemperature, 1), 11.0f);
}

void tst_SampleInterpolator::aGapFillReadsNoOtherMonth()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 1));
    NivoDataManager manager(0);
    startAfterRestart(profile, manager, 97);
    // Index 100 is slot 0 of March and 101 the last slot of February. Another 28 x 96 = 2688 steps
    // reach the last slot of January, 2975, and 5 more reach slot 2970.
    const int januaryIndex = 101 + 28 * 96 + 5;   // slot 31 x 96 - 6 of January
    // January has to be read before its file is emptied below, so that the manager already holds
    // the marked samples.
    QCOMPARE(manager.getSampleByIndex(januaryIndex).validation, 4);
    // January changes behind the store's back: a rebuild of the cache would show it.
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 1, {}));

    record(profile, manager, DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30), 13);
    QVERIFY(log().contains(QStringLiteral("Inserted 2 interpolated samples")));
    QCOMPARE(manager.value(SelectorTemperature, 1), 12.0f);
    QCOMPARE(manager.isEntryValid(2), 1);
    const WeatherSample january = manager.getSampleByIndex(januaryIndex);
    QCOMPARE(january.validation, 4);
    // The marked month carries the slot number as temperature, so 2970 also shows that the index
    // still leads to the same January slot.
    QCOMPARE(january.temperature_C, float(31 * 96 - 6));
    // The next reading follows on without a rebuild either.
    record(profile, manager, DataStoreTestProfile::local(2007, 3, 2, 1, 15, 30), 14);
    // Slot 101 is now index 0, so older samples move up by one: the 12 degrees go from index 1 to
    // 2, and the January sample from januaryIndex to januaryIndex + 1.
    QCOMPARE(manager.value(SelectorTemperature, 0), 14.0f);
    QCOMPARE(manager.value(SelectorTemperature, 2), 12.0f);
    QCOMPARE(manager.getSampleByIndex(januaryIndex + 1).validation, 4);
}

void tst_SampleInterpolator::noGapAfterASynthesizedReading()
{
    DataStoreTestProfile profile;
    NivoDataManager manager(0);
    startAfterRestart(profile, manager, 97);
    // Puts a synthesized sample into slot 100, so the reading at 01:15 follows an occupied slot.
    // Slots 99 and 98, by then indices 2 and 3, must stay empty even though a real reading lies
    // before them in slot 97.
    manager.insert_synth_data(true);
    QCOMPARE(manager.isEntryValid(0), 1);
    record(profile, manager, DataStoreTestProfile::local(2007, 3, 2, 1, 15, 20), 14);
    QVERIFY(!log().contains(QStringLiteral("interpolated")));
    QCOMPARE(manager.isEntryValid(1), 1);
    QCOMPARE(manager.isEntryValid(2), 0);
    QCOMPARE(manager.isEntryValid(3), 0);
}

// 25 March 2007: 01:00 GMT becomes 02:00 BST, so slots 4-7 of the day never occur.
void tst_SampleInterpolator::springChangeWithoutAGap()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 24, 23, 59));
    NivoDataManager manager(0);
    manager.init();
    // 24 full days come before the 25th, so this is the slot of its local midnight.
    const int day = 24 * 96;
    for (int q = 0; q < 4; ++q)
        record(profile, manager, utc(2007, 3, 25, 0, 15 * q), float(q));
    // 02:00 BST is 01:00 GMT, only 15 minutes after the reading at 00:45. The slot jumps from 3 to
    // 8, but no time was missed, so nothing may be filled.
    record(profile, manager, DataStoreTestProfile::local(2007, 3, 25, 2, 0, 10), 8);
    record(profile, manager, DataStoreTestProfile::local(2007, 3, 25, 2, 15, 10), 9);
    QVERIFY(!log().contains(QStringLiteral("interpolated")));

    manager.waitForSaves();
    const MonthDictionary month = monthOnDisk(2007, 3);
    for (int q = 0; q < 4; ++q) {
        QCOMPARE(month.sampleAt(day + q).validation, 4);
        QCOMPARE(month.sampleAt(day + q).temperature_C, float(q));
    }
    for (int q = 4; q < 8; ++q)
        QCOMPARE(month.sampleAt(day + q).validation, 0);
    QCOMPARE(month.sampleAt(day + 8).temperature_C, 8.0f);
    QCOMPARE(manager.value(SelectorTemperature, 0), 9.0f);
    QCOMPARE(manager.value(SelectorTemperature, 1), 8.0f);
    // Indices still count the slots that never occur: from slot 9 back to slot 3 is 6, not the 2
    // readings in between.
    QCOMPARE(manager.value(SelectorTemperature, 6), 3.0f);
}

void tst_SampleInterpolator::springChangeWithAGap()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 24, 23, 59));
    NivoDataManager manager(0);
    manager.init();
    const int day = 24 * 96;
    for (int q = 0; q < 3; ++q)
        record(profile, manager, utc(2007, 3, 25, 0, 15 * q), float(q));
    // Missed: 00:45 GMT, 02:00 and 02:15 BST.
    record(profile, manager, DataStoreTestProfile::local(2007, 3, 25, 2, 30, 10), 10);
    // From 00:30 GMT to 02:30 BST is one hour, or four steps, so three readings are missing.
    // Counting local slots, 10 - 2 = 8 steps, would give seven.
    QVERIFY(log().contains(QStringLiteral("Inserted 3 interpolated samples")));

    manager.waitForSaves();
    const MonthDictionary month = monthOnDisk(2007, 3);
    for (int q = 0; q < 3; ++q) {
        QCOMPARE(month.sampleAt(day + q).validation, 4);
        QCOMPARE(month.sampleAt(day + q).temperature_C, float(q));
    }
    // The three filled samples belong in slots 3, 8 and 9, on both sides of the skipped hour.
    QCOMPARE(month.sampleAt(day + 3).validation, 1);
    for (int q = 4; q < 8; ++q)
        QCOMPARE(month.sampleAt(day + q).validation, 0);
    QCOMPARE(month.sampleAt(day + 8).validation, 1);
    QCOMPARE(month.sampleAt(day + 9).validation, 1);
    QCOMPARE(month.sampleAt(day + 10).validation, 4);
    QCOMPARE(month.sampleAt(day + 11).validation, 0);
    QCOMPARE(manager.value(SelectorTemperature, 0), 10.0f);
    QCOMPARE(manager.isEntryValid(8), 4);
}

// 28 October 2007: 02:00 BST becomes 01:00 GMT, so slots 4-7 of the day occur twice.
void tst_SampleInterpolator::autumnChangeRepeatsTheHour()
{
    DataStoreTestProfile profile;
    // 22:59 UTC is 23:59 BST, one minute before the local day under test begins.
    profile.setNow(utc(2007, 10, 27, 22, 59));
    NivoDataManager manager(0);
    manager.init();
    const int day = 27 * 96;
    for (int q = 0; q < 8; ++q)   // 00:00 ... 01:45 BST
        record(profile, manager, utc(2007, 10, 27, 23, 0) + 900.0 * q, float(q));

    record(profile, manager, utc(2007, 10, 28, 1, 0), 14);   // 01:00 GMT, slot 4 again
    // The newest slot has gone back from 7 to 4, so index 1 is slot 3 and no longer the reading
    // taken 15 minutes earlier.
    QCOMPARE(manager.value(SelectorTemperature, 0), 14.0f);
    QCOMPARE(manager.value(SelectorTemperature, 1), 3.0f);
    // Runs from 01:15 to 02:00 GMT, slots 5 to 8, with temperatures 15 to 18. The offset of 10
    // tells this pass from the first one, which stored 4 to 7.
    for (int q = 5; q < 9; ++q)
        record(profile, manager, utc(2007, 10, 28, 1, 0) + 900.0 * (q - 4), float(10 + q));
    QVERIFY(!log().contains(QStringLiteral("interpolated")));

    QCOMPARE(manager.value(SelectorTemperature, 0), 18.0f);
    // Thirteen readings occupy nine slots, so index 4 is slot 4 from the second pass and index 8
    // is slot 0.
    QCOMPARE(manager.value(SelectorTemperature, 4), 14.0f);
    QCOMPARE(manager.value(SelectorTemperature, 5), 3.0f);
    QCOMPARE(manager.value(SelectorTemperature, 8), 0.0f);
    manager.waitForSaves();
    const MonthDictionary month = monthOnDisk(2007, 10);
    for (int q = 0; q < 4; ++q)
        QCOMPARE(month.sampleAt(day + q).temperature_C, float(q));
    // The second reading of a repeated slot is the one kept.
    for (int q = 4; q < 9; ++q) {
        QCOMPARE(month.sampleAt(day + q).validation, 4);
        QCOMPARE(month.sampleAt(day + q).temperature_C, float(10 + q));
    }
}

void tst_SampleInterpolator::autumnChangeWithAGap()
{
    DataStoreTestProfile profile;
    profile.setNow(utc(2007, 10, 27, 22, 59));
    NivoDataManager manager(0);
    manager.init();
    const int day = 27 * 96;
    for (int q = 0; q < 3; ++q)   // 00:00 ... 00:30 BST
        record(profile, manager, utc(2007, 10, 27, 23, 0) + 900.0 * q, float(q));
    record(profile, manager, utc(2007, 10, 28, 1, 30), 20);   // 01:30 GMT, slot 6
    // From 23:30 to 01:30 UTC is eight steps, so seven readings were missed, yet only slots 3, 4
    // and 5 lie between slots 2 and 6. The check leaves the count open.
    QVERIFY(log().contains(QStringLiteral("interpolated samples")));

    manager.waitForSaves();
    const MonthDictionary month = monthOnDisk(2007, 10);
    for (int q = 0; q < 3; ++q) {
        QCOMPARE(month.sampleAt(day + q).validation, 4);
        QCOMPARE(month.sampleAt(day + q).temperature_C, float(q));
    }
    QCOMPARE(month.sampleAt(day + 4).validation, 1);
    QCOMPARE(month.sampleAt(day + 5).validation, 1);
    QCOMPARE(month.sampleAt(day + 6).temperature_C, 20.0f);
    // 01:45 BST fell inside the gap, but slot 7 lies after the newest slot on the local clock and
    // is expected to be empty.
    QCOMPARE(month.sampleAt(day + 7).validation, 0);
    QCOMPARE(manager.value(SelectorTemperature, 0), 20.0f);
    QCOMPARE(manager.isEntryValid(4), 4);
}

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_GUILESS_MAIN(tst_SampleInterpolator)
#include "tst_SampleInterpolator.moc"
