/*
 * Checks what the manager computes over a stretch of its cache: minimum and maximum, precipitation
 * totals, daily precipitation and averages. Each test writes readings into March 2007, sets the
 * clock to 10 March, 06:00:30, starts a manager and asks for a period given as a length in hours
 * and the index it starts from, index 0 being the current slot. A last argument of true lets
 * samples count that are not real readings. The limits for drawing are read per selector
 * afterwards and come from the range computed last, so initMinMaxOverPeriodInHours has to run
 * before them.
 */
#include "DataStoreTestProfile.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QtTest>

// Ranges, totals and averages over periods of the cache.
class tst_PeriodAggregates final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rangeKeepsTheValuesAndWidensForDrawing();
    void onlyReadingsCountUnlessAsked();
    void precipitationTotal_data();
    void precipitationTotal();
    void dailyTotalsSplitAtMidnight();
    void averages();
    void itemsBySelector();
};

namespace {
// 10 March 2007, 06:00: the current slot of the month is 888, the slot of the day 24.
constexpr int nowSlot = 9 * 96 + 24;

// Dew point and wind chill follow the temperature at fixed distances, so their expected limits can
// be worked out from it. Validation 4 marks a real reading; the tests pass 1 for a synthesized
// one.
QVariantMap reading(float temperature, int validation = 4)
{
    QVariantMap sample = DataStoreTestProfile::marked(2007, 3, 0, validation);
    sample.insert(QStringLiteral("temperature_C"), double(temperature));
    sample.insert(QStringLiteral("dewpoint_C"), double(temperature - 2));
    sample.insert(QStringLiteral("wind_chill_C"), double(temperature - 1));
    sample.insert(QStringLiteral("precipitation_mm"), 0.0);
    return sample;
}

// The month file and the clock have to be in place before init(), which reads both. The profile is
// created before the manager in each test for the same reason.
void start(DataStoreTestProfile &profile, NivoDataManager &manager,
           const QMap<int, QVariantMap> &samples)
{
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 10, 6, 0, 30));
    manager.init();
}

}   // namespace

void tst_PeriodAggregates::rangeKeepsTheValuesAndWidensForDrawing()
{
    DataStoreTestProfile profile;
    NivoDataManager manager(0);
    start(profile, manager, {{nowSlot, reading(10.2f)}, {nowSlot - 1, reading(15.7f)}});
    const MinMaxStruct range = manager.initMinMaxOverPeriodInHours(1, 0, false);
    QCOMPARE(range.min_temp, 10.2f);
    QCOMPARE(range.max_temp, 15.7f);
    QCOMPARE(range.start_index, 0);
    QCOMPARE(range.period_in_hours, 1);
    QVERIFY(range.valid);
    // Limits for drawing lie one unit outside the values: 10.2 - 1 = 9.2 and 15.7 + 1 = 16.7. The
    // lowest dew point is 10.2 - 2 = 8.2, which gives 7.2.
    QCOMPARE(manager.get_min_item_converted(SelectorTemperature), 9.2f);
    QCOMPARE(manager.get_max_item_converted(SelectorTemperature), 16.7f);
    QCOMPARE(manager.get_min_item_converted(SelectorDewpoint), 7.2f);
    QCOMPARE(manager.get_min_item_converted(SelectorRH), 0.0f);
    QCOMPARE(manager.get_max_item_converted(SelectorRH), 100.0f);
    // Direction is expected with 360 as its minimum and 0 as its maximum, so a caller cannot
    // assume that the minimum is the smaller number.
    QCOMPARE(manager.get_min_item_converted(SelectorWinddirection), 360.0f);
    QCOMPARE(manager.get_max_item_converted(SelectorWinddirection), 0.0f);
}

void tst_PeriodAggregates::onlyReadingsCountUnlessAsked()
{
    DataStoreTestProfile profile;
    NivoDataManager manager(0);
    start(profile, manager,
          {{nowSlot, reading(12, 1)}, {nowSlot - 1, reading(14, 1)}, {nowSlot - 3, reading(3, 1)}});
    const MinMaxStruct none = manager.initMinMaxOverPeriodInHours(1, 0, false);
    // With nothing to count, the range keeps its starting values of 10000 and -10000. Widening
    // still applies to them, hence 9999 and -9999 below.
    QCOMPARE(none.min_temp, 10000.0f);
    QCOMPARE(none.max_temp, -10000.0f);
    QCOMPARE(none.min_pressure, 10000.0f);
    QCOMPARE(manager.get_min_item_converted(SelectorTemperature), 9999.0f);
    QCOMPARE(manager.get_max_item_converted(SelectorTemperature), -9999.0f);

    const MinMaxStruct all = manager.initMinMaxOverPeriodInHours(1, 0, true);
    // Empty slots count too when asked; only void ones never do.
    QCOMPARE(all.min_temp, 3.0f);
    // The 3 sits three slots back and the 14 one slot back, so both fall within the hour.
    QCOMPARE(all.max_temp, 14.0f);
}

void tst_PeriodAggregates::precipitationTotal_data()
{
    QTest::addColumn<int>("unitsMenu");
    QTest::addColumn<float>("expected");
    QTest::newRow("mm") << 0 << 4.0f;
    QTest::newRow("inches") << 1 << float(4.0 / 25.4);
}

void tst_PeriodAggregates::precipitationTotal()
{
    QFETCH(int, unitsMenu);
    QFETCH(float, expected);
    DataStoreTestProfile profile;
    QMap<int, QVariantMap> samples;
    // Precipitation is a rate in mm per hour and a slot is a quarter of an hour: 8 slots * 2 / 4 =
    // 4 mm.
    for (int k = 0; k < 8; ++k) {
        QVariantMap sample = reading(5);
        sample.insert(QStringLiteral("precipitation_mm"), 2.0);
        samples.insert(nowSlot - k, sample);
    }
    // One slot further back, still within the three hours. It adds 7 / 4 = 1.75 mm, but only when
    // synthesized samples are asked for.
    QVariantMap synthesized = reading(5, 1);
    synthesized.insert(QStringLiteral("precipitation_mm"), 7.0);
    samples.insert(nowSlot - 8, synthesized);
    NivoDataManager manager(0);
    start(profile, manager, samples);
    SettingsStore::sharedInstance()->setInteger(unitsMenu,
                                                QStringLiteral("precipitationUnitsMenu"));
    // The changed setting is taken up by this call, so it has to come between the setting and the
    // total.
    manager.set_units();
    QCOMPARE(manager.getTotalPrecipitationOverPeriod(3, 0, false), expected);
    QVERIFY(manager.getTotalPrecipitationOverPeriod(3, 0, true) > expected);
}

void tst_PeriodAggregates::dailyTotalsSplitAtMidnight()
{
    DataStoreTestProfile profile;
    QMap<int, QVariantMap> samples;
    const auto rain = [](float rate) {
        QVariantMap sample = reading(5);
        sample.insert(QStringLiteral("precipitation_mm"), double(rate));
        return sample;
    };
    for (int slot = 9 * 96; slot <= nowSlot; ++slot)   // today: 25 slots of 4 mm/h
        samples.insert(slot, rain(4));
    for (int slot = 8 * 96; slot < 9 * 96; ++slot)   // yesterday: 96 slots of 1 mm/h
        samples.insert(slot, rain(1));
    // Rain in the last slot before midnight, 40 / 4 = 10 mm, shows on which side of the day's
    // border it is counted. Added to yesterday's 24 mm it would give 34.
    for (int slot = 7 * 96; slot < 8 * 96; ++slot)   // the day before: only 23:45 rains
        samples.insert(slot, rain(slot == 8 * 96 - 1 ? 40 : 0));
    NivoDataManager manager(0);
    start(profile, manager, samples);

    const MinMaxStruct range = manager.initMinMaxOverPeriodInHours(48, 0, false);
    // Today has 25 * 4 / 4 = 25 mm and yesterday 96 * 1 / 4 = 24, so today is the maximum. The day
    // before, with its 10 mm, is the minimum.
    QCOMPARE(range.max_cum_precipitation, 25.0f);
    QCOMPARE(range.min_cum_precipitation, 10.0f);
    QCOMPARE(range.max_precipitation, 40.0f);
    // For drawing, the scale of the daily sums starts at 0 and not at the smallest sum, and its
    // top is not widened.
    QCOMPARE(manager.get_min_item_converted(SelectorCumulativePrecipitation), 0.0f);
    QCOMPARE(manager.get_max_item_converted(SelectorCumulativePrecipitation), 25.0f);

    // A period starting further back (a scrolled graph) splits at the same midnights: from
    // 05:00 today back to 02:00 the day before yesterday.
    const MinMaxStruct scrolled = manager.initMinMaxOverPeriodInHours(51, 4, false);
    // Starting at index 4 leaves today with less than yesterday's 24 mm, so the maximum moves to
    // yesterday.
    QCOMPARE(scrolled.max_cum_precipitation, 24.0f);
    QCOMPARE(scrolled.min_cum_precipitation, 10.0f);
    const MinMaxStruct today = manager.initMinMaxOverPeriodInHours(5, 4, false);
    // Five hours are 20 slots, indices 4 to 23, all of them today: 20 * 4 / 4 = 20 mm.
    QCOMPARE(today.max_cum_precipitation, 20.0f);
}

void tst_PeriodAggregates::averages()
{
    DataStoreTestProfile profile;
    QVariantMap north = reading(10);
    north.insert(QStringLiteral("winddirection_degrees"), 350.0);
    QVariantMap other = reading(20);
    other.insert(QStringLiteral("winddirection_degrees"), 10.0);
    other.insert(QStringLiteral("rh"), 70.0);
    NivoDataManager manager(0);
    start(profile, manager, {{nowSlot, north}, {nowSlot - 2, other}});
    const PeriodAverages mean = manager.getAverageOverPeriodInHours(1, 0, false);
    QCOMPARE(mean.temperature, 15.0f);
    // Directions are averaged as plain numbers: (350 + 10) / 2 = 180, not the 0 a compass mean
    // would give. The empty slot between the two readings does not enter the divisor.
    QCOMPARE(mean.winddirection, 180.0f);
    QCOMPARE(mean.rh, 60.0f);
    QCOMPARE(mean.pressure, 1000.0f);

    const PeriodAverages nothing = manager.getAverageOverPeriodInHours(1, 10, false);
    // A period without readings averages to 0, unlike the range, which keeps its 10000 and -10000.
    QCOMPARE(nothing.temperature, 0.0f);
    QCOMPARE(nothing.pressure, 0.0f);
}

void tst_PeriodAggregates::itemsBySelector()
{
    DataStoreTestProfile profile;
    NivoDataManager manager(0);
    start(profile, manager, {{nowSlot, reading(20)}});
    SettingsStore::sharedInstance()->setInteger(1, QStringLiteral("temperatureUnitsMenu"));
    manager.set_units();
    manager.initMinMaxOverPeriodInHours(1, 0, false);
    // Widening comes after the conversion: 20 °C is 68 °F, plus 1 is 69. Widening first would give
    // 21 °C, or 69.8 °F.
    QCOMPARE(manager.get_max_item_converted(SelectorTemperature), 69.0f);
    // A selector outside the known ones yields 0, here and from current().
    QCOMPARE(manager.get_min_item_converted(DataSelector(42)), 0.0f);
    QCOMPARE(manager.current(SelectorTemperature), 68.0f);
    QCOMPARE(manager.current(DataSelector(42)), 0.0f);
}

QTEST_GUILESS_MAIN(tst_PeriodAggregates)
#include "tst_PeriodAggregates.moc"
