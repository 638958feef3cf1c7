/*
 * Checks the minimum and maximum a graph gets when several locations may contribute, and which
 * location decides the oldest index. Each row writes fixed temperatures for two locations, lets
 * their data managers load them, sets the switches in the shared settings and then asks
 * LocationRanges for the results. A callback passed in widens the range and notes what it was
 * given, so both the raw and the adjusted values can be checked.
 */
#include "DataStoreTestProfile.h"
#include "datastore/LocationRanges.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QtTest>

// The range a graph shows over the locations that take part in it.
class tst_LocationRanges final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void participation_data();
    void participation();
};

// The expected limits lie one degree outside the data: 5 and 20 from location 2 give 4 and 21,
// while 10 and 15 from location 1 alone give 9 and 16. Hiding graph 2 has no effect on the web
// graph.
void tst_LocationRanges::participation_data()
{
    QTest::addColumn<bool>("location1InUse");
    QTest::addColumn<bool>("showGraph2");
    QTest::addColumn<bool>("forWeb");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("maximum");
    QTest::newRow("both shown") << true << true << false << 4.0f << 21.0f;
    QTest::newRow("graph 2 hidden") << true << false << false << 9.0f << 16.0f;
    QTest::newRow("graph 2 hidden, web graph") << true << false << true << 4.0f << 21.0f;
    QTest::newRow("location 1 not in use") << false << true << false << 4.0f << 21.0f;
}

void tst_LocationRanges::participation()
{
    QFETCH(bool, location1InUse);
    QFETCH(bool, showGraph2);
    QFETCH(bool, forWeb);
    QFETCH(float, minimum);
    QFETCH(float, maximum);

    DataStoreTestProfile profile;
    // Slots are quarter hours counted from the start of the month: nine full days of 96 plus 24 is
    // 06:00 on the 10th, just before the time set below.
    const int slot = 9 * 96 + 24;
    const auto temperatures = [slot](float newest, float older) {
        QVariantMap a = DataStoreTestProfile::marked(2007, 3, slot);
        a.insert(QStringLiteral("temperature_C"), double(newest));
        QVariantMap b = DataStoreTestProfile::marked(2007, 3, slot - 1);
        b.insert(QStringLiteral("temperature_C"), double(older));
        return QMap<int, QVariantMap>{{slot, a}, {slot - 1, b}};
    };
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, temperatures(10, 15)));
    QVERIFY(DataStoreTestProfile::writeMonth(1, 2007, 3, temperatures(5, 20)));
    // An empty February for location 2 alone gives it the longer history.
    QVERIFY(DataStoreTestProfile::writeMonth(1, 2007, 2, {}));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 10, 6, 0, 30));
    NivoDataManager first(0), second(1);
    first.init();
    second.init();
    first.initMinMaxOverPeriodInHours(1, 0, false);
    second.initMinMaxOverPeriodInHours(1, 0, false);

    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setBool(location1InUse, QStringLiteral("Location1InUse"));
    settings->setBool(showGraph2, QStringLiteral("showGraph2"));
    const LocationRanges::Managers managers{&first, &second, nullptr};

    float seenMinimum = 0, seenMaximum = 0;
    // Notes the raw range before widening it by half a degree at each end, so a raw 4 to 21 must
    // come back as 3.5 and 21.5.
    const LocationRanges::SensibleRange sensible = [&](float *low, float *high) {
        seenMinimum = *low;
        seenMaximum = *high;
        *low -= 0.5f;
        *high += 0.5f;
    };
    QCOMPARE(LocationRanges::get_max_item_converted_aggregate(managers, SelectorTemperature, forWeb,
                                                              sensible),
             maximum + 0.5f);
    QCOMPARE(seenMaximum, maximum);
    QCOMPARE(seenMinimum, minimum);
    QCOMPARE(LocationRanges::get_min_item_converted_aggregate(managers, SelectorTemperature, forWeb,
                                                              sensible),
             minimum - 0.5f);

    // Location 2 has the longer history; it counts only while in use.
    QVERIFY(second.getOldestIndex() > first.getOldestIndex());
    // Holds in the rows with graph 2 hidden as well: being in use counts here, not being shown.
    QCOMPARE(LocationRanges::getOldestindex(managers), second.getOldestIndex());
    settings->setBool(false, QStringLiteral("Location2InUse"));
    // With location 1 also out of use no location is left, and the answer is 0.
    QCOMPARE(LocationRanges::getOldestindex(managers),
             location1InUse ? first.getOldestIndex() : 0u);
}

QTEST_GUILESS_MAIN(tst_LocationRanges)
#include "tst_LocationRanges.moc"
