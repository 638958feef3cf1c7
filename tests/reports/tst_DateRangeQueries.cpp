/*
 * Writes a small March 2007 month file before each test and questions it through a data manager
 * opened read-only, first with ready-made queries and then with ranges picked from a menu or
 * typed. Ranges are counted in quarter hours back from now, so the older end has the larger index.
 * The file must exist before a manager is built, and settings such as the temperature unit are
 * stored before that as well, which is why each test builds its own manager. The expected answers
 * follow from the seven samples written in init().
 */
#include "DataStoreTestProfile.h"
#include "datastore/MonthDictionary.h"
#include "datastore/NivoDataManager.h"
#include "reports/DateRangeQueries.h"
#include "reports/QueryDateRange.h"
#include "settings/SettingsStore.h"

#include <QtTest>
#include <memory>

// Queries over a stretch of one place's history, from month files on disk to the sentence.
class tst_DateRangeQueries final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sentences_data();
    void sentences();
    void unknownTypeIsNoAnswer();
    void rangeFromThePopUp_data();
    void rangeFromThePopUp();
    void typedDatesMakeTheQuery();

private:
    std::unique_ptr<DataStoreTestProfile> profile;
    std::unique_ptr<NivoDataManager> manager;
};

namespace {
// now: 2 March 2007, 01:00, slot 100 of March, so index i is slot 100 - i.
QVariantMap sample(int validation, double temperature, double precipitation = 0)
{
    // Only these three fields differ between samples; the others keep what newSampleDict() gives
    // them.
    QVariantMap dict = MonthDictionary::newSampleDict();
    dict.insert(QStringLiteral("validation"), qint64(validation));
    dict.insert(QStringLiteral("temperature_C"), temperature);
    dict.insert(QStringLiteral("precipitation_mm"), precipitation);
    return dict;
}

const QString glasgow = QStringLiteral("GLASGOW, United Kingdom");
}   // namespace

void tst_DateRangeQueries::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    QMap<int, QVariantMap> march;
    // Slots count quarter hours from 00:00 on the 1st. Slot 98 is 24 and a half hours into the
    // month, so this sample belongs to 2 March, 00:30.
    march.insert(100 - 2, sample(4, 5.0, 2.0));
    march.insert(100 - 3, sample(4, 12.5, 2.0));
    march.insert(100 - 5, sample(4, 12.5, 4.0));    // as high as index 3, but older
    // Warmer and wetter than every measured sample, so counting it by mistake would change the
    // highest value, the average and the total alike. The unwritten slot below does the same for
    // the lowest value.
    march.insert(100 - 6, sample(1, 30.0, 10.0));   // synthesized: not measured
    march.insert(100 - 7, sample(4, -2.0));
    march.insert(100 - 9, sample(0, -50.0, 50.0));   // never written
    march.insert(0, sample(4, -8.0));                // the oldest slot, index 100
    // A failed check in init() makes QtTest skip the test function, so no test runs against a
    // missing file.
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, march));
}

void tst_DateRangeQueries::cleanup()
{
    // The manager goes first, because it was opened on the files of this profile.
    manager.reset();
    profile.reset();
}

void tst_DateRangeQueries::sentences_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("older");
    QTest::addColumn<int>("newer");
    QTest::addColumn<bool>("fahrenheit");
    QTest::addColumn<QString>("sentence");
    // The answer when a temperature question finds nothing usable. The reply still counts as
    // valid; only the sentence differs.
    const QString none = QStringLiteral("No %1 was measured for %2 over the above date range.")
                             .arg(QStringLiteral("temperature"), glasgow);
    QTest::newRow("highest: the newer of two equal values")
        << 1 << 1 << 8 << 1 << false
        << QStringLiteral("The highest temperature recorded for %1 over the above date range is "
                          "12.5 °C on 02-Mar-2007 at 00:15.")
               .arg(glasgow);
    QTest::newRow("highest in Fahrenheit")
        << 1 << 1 << 8 << 1 << true
        << QStringLiteral("The highest temperature recorded for %1 over the above date range is "
                          "54.5 °F on 02-Mar-2007 at 00:15.")
               .arg(glasgow);
    QTest::newRow("lowest: synthesized and empty slots do not count")
        << 2 << 1 << 9 << 1 << false
        << QStringLiteral("The lowest temperature recorded for %1 over the above date range is "
                          "-2.0 °C on 01-Mar-2007 at 23:15.")
               .arg(glasgow);
    // Indexes 2, 3, 5 and 7 count: (5.0 + 12.5 + 12.5 - 2.0) / 4 = 7.0. The synthesized 30.0 and
    // the unwritten -50.0 are left out of both the sum and the divisor.
    QTest::newRow("average of the measured samples of two hours")
        << 3 << 1 << 9 << 1 << false
        << QStringLiteral("The average temperature for %1 over the above date range is 7.0 °C.")
               .arg(glasgow);
    // Precipitation is a rate per hour and a slot lasts a quarter of one: (2.0 + 2.0 + 4.0 + 0) /
    // 4 = 2.00 mm.
    QTest::newRow("total precipitation of two hours")
        << 4 << 7 << 9 << 1 << false
        << QStringLiteral("The total precipitation recorded for %1 over the above date range is "
                          "2.00 mm.")
               .arg(glasgow);
    QTest::newRow("beyond the oldest sample: lowest stops there")
        << 2 << 1 << 5000 << 1 << false
        << QStringLiteral("The lowest temperature recorded for %1 over the above date range is "
                          "-8.0 °C on 01-Mar-2007 at 00:00.")
               .arg(glasgow);
    // The -8.0 of slot 0 joins the four samples above: 20.0 / 5 = 4.0. Dividing by the number of
    // slots in the range would give nearly zero.
    QTest::newRow("beyond the oldest sample: the empty slots do not dilute the average")
        << 3 << 1 << 5000 << 1 << false
        << QStringLiteral("The average temperature for %1 over the above date range is 4.0 °C.")
               .arg(glasgow);
    // With the older end newer than the newer end the range is empty. The ends are not swapped,
    // although 1 to 8 would hold measured values.
    QTest::newRow("reversed range: highest") << 1 << 1 << 1 << 8 << false << none;
    QTest::newRow("reversed range: lowest") << 2 << 1 << 1 << 8 << false << none;
    QTest::newRow("reversed range: average") << 3 << 1 << 1 << 9 << false << none;
    QTest::newRow("reversed range: total")
        << 4 << 7 << 1 << 9 << false
        << QStringLiteral("No precipitation was measured for %1 over the above date range.")
               .arg(glasgow);
    // Index 6 alone, which holds only the synthesized sample.
    QTest::newRow("nothing measured in the range") << 1 << 1 << 6 << 6 << false << none;
    // Indexes 4 to 1 span three quarters of an hour. Two measured samples lie in it, so it is the
    // length of the range, not a lack of readings, that denies the average.
    QTest::newRow("less than an hour has no average") << 3 << 1 << 4 << 1 << false << none;
}

void tst_DateRangeQueries::sentences()
{
    QFETCH(int, type);
    QFETCH(int, selector);
    QFETCH(int, older);
    QFETCH(int, newer);
    QFETCH(bool, fahrenheit);
    QFETCH(QString, sentence);
    // Stored before the manager and the queries exist, so that they start with the unit already
    // chosen.
    if (fahrenheit)
        SettingsStore::sharedInstance()->setObject(QStringLiteral("1"),
                                                   QStringLiteral("temperatureUnitsMenu"));
    manager = std::make_unique<NivoDataManager>(0);
    manager->initLocationReadOnly();
    // The queries reach a place through this lookup, which knows location 0 only and returns null
    // for others.
    DateRangeQueries queries(
        [this](int location) { return location == 0 ? manager.get() : nullptr; });

    StatsQuery query;
    query.type = type;
    query.selector = selector;
    query.older_index = older;
    query.newer_index = newer;
    query.location = 0;
    const StatsQueryReply reply = queries.handleQuery(query);
    // Valid means that the question was understood, so even the rows without a measurement expect
    // 1.
    QCOMPARE(reply.valid, quint8(1));
    // The reply carries the query back unchanged: an older index of 5000 is not cut down to the
    // 100 that the file reaches.
    QCOMPARE(reply.query.older_index, older);
    QCOMPARE(queries.convertReplyToString(reply), sentence);
}

void tst_DateRangeQueries::unknownTypeIsNoAnswer()
{
    manager = std::make_unique<NivoDataManager>(0);
    manager->initLocationReadOnly();
    DateRangeQueries queries([this](int) { return manager.get(); });
    StatsQuery query;
    // The types used in sentences_data() run from 1 to 4, so 5 is the first one beyond them.
    query.type = 5;
    query.selector = 1;
    query.older_index = 8;
    const StatsQueryReply reply = queries.handleQuery(query);
    QCOMPARE(reply.valid, quint8(0));
    QCOMPARE(reply.query.type, 5);
    // An invalid reply gives an empty string, unlike a valid one that found no measurement.
    QCOMPARE(queries.convertReplyToString(reply), QString());
}

void tst_DateRangeQueries::rangeFromThePopUp_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("typing");
    // A day has 96 quarter hours, so the starts are 96 times 1, 7, 30 and 365. The longer ones
    // reach back far beyond the month file and are still not shortened.
    QTest::newRow("last day") << 0 << 96 << false;
    QTest::newRow("last 7 days") << 1 << 672 << false;
    QTest::newRow("last 30 days") << 2 << 2880 << false;
    QTest::newRow("last 365 days") << 3 << 35040 << false;
    // Five hours ago is 5 * 4 = 20 slots, the start typed in by the test below.
    QTest::newRow("custom keeps the typed dates") << 4 << 20 << true;
}

void tst_DateRangeQueries::rangeFromThePopUp()
{
    QFETCH(int, item);
    QFETCH(int, start);
    QFETCH(bool, typing);
    manager = std::make_unique<NivoDataManager>(0);
    manager->initLocationReadOnly();
    QueryDateRange range(manager.get());
    range.qSetFromDate(QStringLiteral("5 hours ago"));
    range.qSetToDate(QStringLiteral("2 hours ago"));
    // The return value tells whether the dates are left to typing. The fixed periods overwrite
    // both typed ends and finish at index 0, now; the custom item leaves them at 20 and 2 * 4 = 8.
    QCOMPARE(range.dateMenuAction(item), typing);
    QCOMPARE(range.from_index, start);
    QCOMPARE(range.to_index, typing ? 8 : 0);
    if (!typing)
        QCOMPARE(range.toDateStr, QStringLiteral("2 Mar 2007 01:00"));
}

void tst_DateRangeQueries::typedDatesMakeTheQuery()
{
    manager = std::make_unique<NivoDataManager>(0);
    manager->initLocationReadOnly();
    QueryDateRange range(manager.get());
    // The location in the query comes from the dialog's values, not from the manager the range was
    // built with, which is for location 0.
    const StatsQuery query = range.convertDialogToQuery(2, 0, 0, 2, 1, QStringLiteral("yesterday"),
                                                        QStringLiteral("not a date"));
    QCOMPARE(query.type, int(StatsQuery::Average));
    QCOMPARE(query.selector, int(SelectorPressure));
    QCOMPARE(query.location, 1);
    // "yesterday" keeps the time of day: 01:00 on 1 March is exactly 96 slots back.
    QCOMPARE(query.older_index, 96);
    QCOMPARE(range.fromDateStr, QStringLiteral("1 Mar 2007 01:00"));
    // Not understood: the current time.
    QCOMPARE(query.newer_index, 0);
    QVERIFY(!range.toUnderstood);
    QCOMPARE(range.toDateStr, QStringLiteral("2 Mar 2007 01:00"));
}

// Runs without a window system. The class is declared in a source file, so its generated moc code
// has to be included at the end.
QTEST_GUILESS_MAIN(tst_DateRangeQueries)
#include "tst_DateRangeQueries.moc"
