/*
 * Checks that an index reaches the right quarter of an hour: index 0 is the newest slot, and
 * larger indices run back through the month and on into the last slot of the month before. Some
 * tests build a bare cache from a reader function, others start a manager on month files and move
 * the clock between inserts. Samples carry their own slot, month and year as values, so a sample
 * read back tells where it came from. Six calendar years can be read from the cache, while older
 * months only add to the count of indices.
 */
#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "datastore/SampleCache.h"

#include <QtTest>

// The cache layout and its time indexing: which slot of which month each index reaches, as
// built from month files and as moved by new readings.
class tst_SampleCache final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void currentMonthOnly();
    void previousMonthCompleteIsContiguous();
    void eightYearsCountBeyondTheCache();
    void eightYearsOfMonthFiles();
    void writesArePlacedBySlot();
    void indexBeyondTheHistoryIsVoid();
    void firstAndSecondWritesAfterStart();
    void firstReadingOfTheYearRebuilds();
    void firstReadingOfAMonthRebuilds();
    void indexSlotAndDateAgree();
    void futureDateAndOddHumidity();
};

namespace {
// A history of full months from (fromYear, fromMonth) up to the current month; a sample's
// temperature is its slot, its dew point its month, its wind speed year - 2000.
SampleCache::MonthReader history(int fromYear, int fromMonth)
{
    // The cache may call with records null when it only wants to know how many samples a month
    // has, so the count is set in either case and the loop is skipped.
    return [fromYear, fromMonth](int year, int month, WeatherSample *records, int *count) {
        if (year < fromYear || (year == fromYear && month < fromMonth))
            return SampleCache::MonthRead::Missing;
        *count = MonthFilePaths::daysInMonth(year, month) * 96;
        for (int slot = 0; records && slot < *count; ++slot) {
            records[slot] = WeatherSample();
            records[slot].temperature_C = float(slot);
            records[slot].dewpoint_C = float(month);
            records[slot].windspeed_kmh = float(year - 2000);
            records[slot].validation = 4;
        }
        return SampleCache::MonthRead::Loaded;
    };
}

// Slot, month and year together name one place in the history, so a shift by a single slot or a
// mixed-up month shows. The month files written by writeMarkedMonth carry the same marks and can
// be checked here too.
void verifyPlace(const std::optional<WeatherSample> &sample, int year, int month, int slot)
{
    QVERIFY(sample);
    QCOMPARE(sample->temperature_C, float(slot));
    QCOMPARE(sample->dewpoint_C, float(month));
    QCOMPARE(sample->windspeed_kmh, float(year - 2000));
}
}   // namespace

void tst_SampleCache::currentMonthOnly()
{
    auto owner = std::make_unique<SampleCache>();   // too large for the stack
    SampleCache &cache = *owner;
    // The current year, month and slot come first, then the oldest month of the history.
    QVERIFY(cache.build(2007, 3, 100, 2007, 3, history(2007, 3)));
    verifyPlace(cache.readByIndex(0), 2007, 3, 100);
    verifyPlace(cache.readByIndex(100), 2007, 3, 0);
    QVERIFY(!cache.readByIndex(101));
    QVERIFY(!cache.readByIndex(-1));
    // Slots 0 to 100 make 101 samples. oldestIndex() is that count, one past the last index that
    // can be read, while startIndex() is the last index itself.
    QCOMPARE(cache.oldestIndex(), 101u);
    QCOMPARE(cache.startIndex(), 100);
}

void tst_SampleCache::previousMonthCompleteIsContiguous()
{
    auto owner = std::make_unique<SampleCache>();   // too large for the stack
    SampleCache &cache = *owner;
    QVERIFY(cache.build(2007, 5, 100, 2007, 3, history(2007, 3)));
    // Indices 0 to 100 belong to May, so 101 is April's last slot, 30 * 96 - 1 = 2879. April's
    // slot 0 is then at 101 + 2879 = 2980.
    verifyPlace(cache.readByIndex(101), 2007, 4, 2879);
    verifyPlace(cache.readByIndex(2980), 2007, 4, 0);
    // 2880 samples span 2880 indices: the next index is the last slot of March.
    verifyPlace(cache.readByIndex(2981), 2007, 3, 2975);
    QCOMPARE(cache.oldestIndex(), quint32(101 + 2880 + 2976));
    QCOMPARE(cache.indexOfSlot(2007, 4, 0), 2980);
    QCOMPARE(cache.indexOfSlot(2007, 5, 101), -1);   // newer than the newest reading
}

void tst_SampleCache::eightYearsCountBeyondTheCache()
{
    auto owner = std::make_unique<SampleCache>();   // too large for the stack
    SampleCache &cache = *owner;
    QVERIFY(cache.build(2007, 3, 100, 2000, 1, history(2000, 1)));
    // Starts with the 101 slots of the current month up to now; the loop adds each earlier month
    // in full.
    quint32 expected = 101;
    for (int year = 2000; year <= 2007; ++year) {
        for (int month = 1; month <= 12; ++month) {
            if (year == 2007 && month >= 3)
                break;
            expected += quint32(MonthFilePaths::daysInMonth(year, month) * 96);
        }
    }
    QCOMPARE(cache.oldestIndex(), expected);
    // Years 2007 back to 2002 are cached; 2001 and 2000 only count.
    const int oldestCached = cache.year(5).start_index;
    // The year's oldest index is that of January's slot 0, because indices grow towards the past.
    QCOMPARE(cache.year(5).months[0].start_index, oldestCached);
    verifyPlace(cache.readByIndex(oldestCached), 2002, 1, 0);
    QVERIFY(!cache.readByIndex(oldestCached + 1));
    QVERIFY(!cache.readByIndex(int(expected) - 1));
    // The index range covers the counted years as well, so an index below oldestIndex() is no
    // promise that readByIndex() returns a sample.
    QCOMPARE(cache.startIndex(), int(expected) - 1);
}

void tst_SampleCache::eightYearsOfMonthFiles()
{
    DataStoreTestProfile profile;
    quint32 expected = 101;
    for (int year = 2000; year <= 2007; ++year) {
        for (int month = 1; month <= 12 && !(year == 2007 && month > 3); ++month) {
            // The files hold no readings, only empty slots, so every month has its full length
            // without a single real sample.
            QVERIFY(DataStoreTestProfile::writeMonth(0, year, month, {}));
            if (year < 2007 || month < 3)
                expected += quint32(MonthFilePaths::daysInMonth(year, month) * 96);
        }
    }
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    QElapsedTimer took;
    took.start();
    manager.init();
    // Reported for information; no limit is set on the time.
    qInfo("Eight years of month files: cache built in %.2f s", double(took.elapsed()) / 1000.0);
    QCOMPARE(manager.getOldestIndex(), expected);
    const int oldestCached = manager.sampleCache()->year(5).start_index;
    // An empty slot inside the cached years has validation 0. One index further back comes the
    // void sample with validation 8, even though December 2001 has a file.
    QCOMPARE(manager.getSampleByIndex(oldestCached).validation, 0);
    QCOMPARE(manager.getSampleByIndex(oldestCached + 1).validation, 8);
}

void tst_SampleCache::writesArePlacedBySlot()
{
    auto owner = std::make_unique<SampleCache>();   // too large for the stack
    SampleCache &cache = *owner;
    QVERIFY(cache.build(2007, 3, 100, 2007, 2, history(2007, 2)));
    WeatherSample reading;
    reading.temperature_C = 500;
    reading.validation = 4;

    // The same slot again replaces index 0.
    QCOMPARE(cache.write(2007, 3, 100, reading), SampleCache::WriteResult::Written);
    QCOMPARE(cache.readByIndex(0)->temperature_C, 500.0f);
    verifyPlace(cache.readByIndex(1), 2007, 3, 99);
    // 101 slots of March and 2688 of February, 2789 in all; the two moves below are measured
    // against it.
    const quint32 oldest = cache.oldestIndex();

    // Two slots later: everything moves back by two and the skipped slot keeps the file's
    // sample.
    reading.temperature_C = 600;
    QCOMPARE(cache.write(2007, 3, 102, reading), SampleCache::WriteResult::Written);
    QCOMPARE(cache.readByIndex(0)->temperature_C, 600.0f);
    verifyPlace(cache.readByIndex(1), 2007, 3, 101);
    QCOMPARE(cache.readByIndex(2)->temperature_C, 500.0f);
    // March now has 103 slots, so its slot 0 is at index 102 and February starts right behind it
    // at 103.
    verifyPlace(cache.readByIndex(102), 2007, 3, 0);
    verifyPlace(cache.readByIndex(103), 2007, 2, 2687);
    QCOMPARE(cache.oldestIndex(), oldest + 2);

    // An earlier slot (an hour repeated in autumn) moves the ranges forward again: the layout
    // is the one a rebuild at that slot gives.
    reading.temperature_C = 700;
    QCOMPARE(cache.write(2007, 3, 98, reading), SampleCache::WriteResult::Written);
    QCOMPARE(cache.readByIndex(0)->temperature_C, 700.0f);
    verifyPlace(cache.readByIndex(1), 2007, 3, 97);
    verifyPlace(cache.readByIndex(98), 2007, 3, 0);
    verifyPlace(cache.readByIndex(99), 2007, 2, 2687);
    // With slot 98 the newest, March counts 99 slots: 99 + 2688 = 2787, two fewer than at the
    // start.
    QCOMPARE(cache.oldestIndex(), oldest - 2);

    // A write can only move within the month the cache was built for. Another month changes the
    // layout of all ranges, so it is refused and the caller has to build again.
    QCOMPARE(cache.write(2007, 4, 0, reading), SampleCache::WriteResult::NeedsRebuild);
}

void tst_SampleCache::indexBeyondTheHistoryIsVoid()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 100));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, 100.0f);
    // Slot 0 of March, the oldest sample there is, marked with its slot number 0.
    QCOMPARE(manager.getSampleByIndex(100).temperature_C, 0.0f);
    // One index past the history gives a void sample with fixed stand-by values instead of an
    // error, so callers have to look at validation 8 before using them.
    const WeatherSample beyond = manager.getSampleByIndex(101);
    QCOMPARE(beyond.validation, 8);
    QCOMPARE(beyond.temperature_C, 10.0f);
    QCOMPARE(beyond.pressure_mB, 1000.0f);
    QCOMPARE(beyond.visibility_km, 100.0f);
    QCOMPARE(manager.getOldestIndex(), 101u);
}

void tst_SampleCache::firstAndSecondWritesAfterStart()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 99));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    // The file ends at slot 99, but the clock is in slot 100. That slot counts from the start,
    // still empty.
    QCOMPARE(manager.getOldestIndex(), 101u);

    // Two seconds later is the same slot, so the first reading fills index 0 and the count stays
    // at 101.
    profile.setNow(profile.now() + 2);
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0, QStringLiteral("Fair")), {},
                   true);
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, 21.0f);
    QCOMPARE(manager.getSampleByIndex(1).temperature_C, 99.0f);
    QCOMPARE(manager.getOldestIndex(), 101u);

    // 900 seconds are one slot: the earlier reading moves to index 1 and the count grows by one.
    profile.setNow(profile.now() + 900);
    manager.insert(measuredReading(22, 5, 22, 40, 1012, 3, 90, 0, QStringLiteral("Fair")), {},
                   true);
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, 22.0f);
    QCOMPARE(manager.getSampleByIndex(1).temperature_C, 21.0f);
    QCOMPARE(manager.getSampleByIndex(2).temperature_C, 99.0f);
    QCOMPARE(manager.getOldestIndex(), 102u);
    QCOMPARE(manager.get_conditions_at_index(0), QStringLiteral("Fair"));
}

void tst_SampleCache::firstReadingOfTheYearRebuilds()
{
    DataStoreTestProfile profile;
    // Slot 2974 is 30 * 96 + 94, or 23:30 on 31 December. The start at 23:50 falls in slot 2975,
    // for which there is no reading.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2006, 12, 2974));
    profile.setNow(DataStoreTestProfile::local(2006, 12, 31, 23, 50));
    NivoDataManager manager(0);
    manager.init();
    QCOMPARE(manager.sampleCache()->builtYear(), 2006);

    profile.setNow(DataStoreTestProfile::local(2007, 1, 1, 0, 5));
    manager.insert(measuredReading(-3, -5, -6, 80, 1020, 5, 10, 0), {}, true);
    const SampleCache *cache = manager.sampleCache();
    QCOMPARE(cache->builtYear(), 2007);
    QCOMPARE(cache->builtMonth(), 1);
    // year(1) is the year before the built one. January has only its slot 0 so far, so the newest
    // slot of December is at index 1.
    QCOMPARE(cache->year(1).months[11].end_index, 1);
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, -3.0f);
    // 23:45 was never read; interpolation filled it from 23:30.
    QCOMPARE(manager.getSampleByIndex(1).validation, 1);
    verifyPlace(manager.sampleCacheReadByIndex(2), 2006, 12, 2974);
    manager.waitForSaves();   // the month is written by the save worker
    QVERIFY(QFile::exists(MonthFilePaths::pathForMonth(0, 2007, 1)));
}

void tst_SampleCache::firstReadingOfAMonthRebuilds()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 4, 2879));
    profile.setNow(DataStoreTestProfile::local(2007, 4, 30, 23, 59));
    NivoDataManager manager(0);
    manager.init();
    // 23:59 belongs to slot 2879, so this reading replaces the marked sample there.
    manager.insert(measuredReading(11, 5, 11, 40, 1012, 3, 90, 0), {}, true);

    // 00:14 is still within slot 0 of May. The two readings are 15 minutes apart by the clock and
    // neighbours by index.
    profile.setNow(DataStoreTestProfile::local(2007, 5, 1, 0, 14));
    manager.insert(measuredReading(12, 5, 12, 40, 1012, 3, 90, 0), {}, true);
    QCOMPARE(manager.sampleCache()->builtMonth(), 5);
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, 12.0f);
    QCOMPARE(manager.getSampleByIndex(1).temperature_C, 11.0f);
    verifyPlace(manager.sampleCacheReadByIndex(2), 2007, 4, 2878);
}

void tst_SampleCache::indexSlotAndDateAgree()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 99));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 10));
    NivoDataManager manager(0);
    manager.init();
    // Temperature 100 and dew point 3 repeat the marks of slot 100 in March, so the loop can treat
    // this reading like those from the files.
    manager.insert(measuredReading(100, 3, 100, 40, 1012, 3, 90, 0), {}, true);

    // The indices cover both sides of the border between the months: 100 is slot 0 of March, 101
    // the last slot of February, and 2788 = 101 + 2687 is February's slot 0, the oldest sample.
    for (int index : {0, 1, 50, 100, 101, 102, 2000, 2788}) {
        const QDateTime date = manager.getDateFromIndex(index);
        const WeatherSample sample = manager.getSampleByIndex(index);
        QCOMPARE(int(sample.temperature_C), MonthFilePaths::slotOfDate(date));
        QCOMPARE(int(sample.dewpoint_C), date.date().month());
        QCOMPARE(manager.getIndexFromdate(date), index);
        QCOMPARE(manager.getSample(date).temperature_C, sample.temperature_C);
    }
    // Index 101 is slot 2687 = 27 * 96 + 95, the last quarter of an hour of the 28th.
    QCOMPARE(manager.getIndexModDay(101), 95);
    QCOMPARE(manager.getDayOfSample(101), 28);
    QCOMPARE(manager.getDateAtIndexAsString(0), QStringLiteral("02-Mar-2007 at 01:00"));
}

void tst_SampleCache::futureDateAndOddHumidity()
{
    DataStoreTestProfile profile;
    QMap<int, QVariantMap> samples;
    QVariantMap humid = DataStoreTestProfile::marked(2007, 3, 100);
    humid.insert(QStringLiteral("rh"), 120.0);
    samples.insert(100, humid);
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    // A date later than the newest slot is clamped to index 0 instead of giving a negative index.
    QCOMPARE(manager.getIndexFromdate(QDateTime::currentDateTime().addYears(30)), 0);
    // The stored humidity of 120 is out of range, and value() gives 50 in its place; the
    // temperature of the same sample comes through unchanged.
    QCOMPARE(manager.value(SelectorRH, 0), 50.0f);
    QCOMPARE(manager.value(SelectorTemperature, 0), 100.0f);
    // The result is the validation code and not a yes or no: 4 for the reading, 0 for the empty
    // slot before it.
    QCOMPARE(manager.isEntryValid(0), 4);
    QCOMPARE(manager.isEntryValid(1), 0);
    QCOMPARE(manager.get_conditions_at_index(0), QStringLiteral("N/A"));
}

QTEST_GUILESS_MAIN(tst_SampleCache)
#include "tst_SampleCache.moc"
