/*
 * Runs DataExportText against month files written to disk for each test, with the time held at a
 * known moment, and checks its summary, its text and the file it writes. init() writes a small
 * March 2007 history and creates the data manager; makeExport() initialises the manager and hands
 * it over through a lookup function; a test then sets dates and items and asks for the result.
 * Tests that need other data, settings, locale or time arrange that before makeExport(). The last
 * tests compare the number formatting with printf's.
 */
#include "DataStoreTestProfile.h"
#include "datastore/MonthDictionary.h"
#include "datastore/NivoDataManager.h"
#include "reports/DataExportText.h"
#include "settings/SettingsStore.h"

#include <QtTest>
#include <bit>
#include <cstdio>
#include <limits>
#include <memory>

// The export's summary and text from month files on disk, and the file it writes.
class tst_DataExportText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void summary_data();
    void summary();
    void summaryInTheLocale_data();
    void summaryInTheLocale();
    void rowsOfStoredSamplesOldestFirst_data();
    void rowsOfStoredSamplesOldestFirst();
    void valuesInTheUsersUnits();
    void timesAcrossTheChangeToSummerTime();
    void rangeBeforeTheHistory();
    void awkwardTextsAndValues();
    void proposedFileName();
    void fileWrittenWhole();
    void valueTextIsPrintfs_data();
    void valueTextIsPrintfs();
    void valueTextIsPrintfsForAnyFloat();

private:
    DataExportText makeExport();

    // Declared before the manager so that it is also destroyed after it, the order cleanup()
    // keeps.
    std::unique_ptr<DataStoreTestProfile> profile;
    std::unique_ptr<NivoDataManager> manager;
};

namespace {
using Items = DataExportText::Items;

Items ticked(std::initializer_list<int> items)
{
    Items result{};
    for (int item : items)
        result[size_t(item)] = true;
    return result;
}

// now: 2 March 2007, 01:00, slot 100 of March, so index i is slot 100 - i.
QVariantMap sample(int validation, double temperature, const QString &conditions)
{
    QVariantMap dict = MonthDictionary::newSampleDict();
    dict.insert(QStringLiteral("validation"), qint64(validation));
    dict.insert(QStringLiteral("temperature_C"), temperature);
    dict.insert(QStringLiteral("dewpoint_C"), temperature - 4);
    dict.insert(QStringLiteral("pressure_mB"), 1012.5);
    dict.insert(QStringLiteral("windspeed_kph"), 10.0);
    dict.insert(QStringLiteral("winddirection_degrees"), 315.0);
    dict.insert(QStringLiteral("precipitation_mm"), 2.5);
    // Without a text the dict keeps what newSampleDict() gave it, which the rows show as N/A.
    if (!conditions.isEmpty())
        dict.insert(QStringLiteral("current_conditions"), conditions);
    return dict;
}

const QString dashes(120, u'-');
const QString heading = QStringLiteral("\n\nData for GLASGOW, United Kingdom follows.\n\n");
}   // namespace

// Runs before each test function and each row of its table. A slot is a quarter of an hour and a
// day has 96, so 2 March at 01:00 is slot 96 + 4 = 100, and the samples at indices 6, 4 and 2 are
// from 23:30, 00:00 and 00:30.
void tst_DataExportText::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    QMap<int, QVariantMap> march;
    march.insert(100 - 6, sample(4, 6.0, QStringLiteral("Fair")));
    march.insert(100 - 5, sample(0, 5.0, QStringLiteral("Never written")));
    march.insert(100 - 4, sample(1, 4.0, QString()));   // synthesized: exported like a reading
    march.insert(100 - 3, sample(8, 3.0, QStringLiteral("Void")));
    march.insert(100 - 2, sample(4, -2.25, QStringLiteral("Light Snow")));
    march.insert(100 - 0, sample(4, 0.5, QStringLiteral("Newest")));
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, march));
    manager = std::make_unique<NivoDataManager>(0);
}

// QtTest calls this after a failed test too. The manager goes first, while the profile it was made
// under still stands.
void tst_DataExportText::cleanup()
{
    manager.reset();
    profile.reset();
}

// Initialises the manager here and not in init(), so a test can first replace the month file or
// move the time. The lookup knows location 0 only and gives null for others. It captures this and
// fetches the manager at each call, so the export must not be used after cleanup().
DataExportText tst_DataExportText::makeExport()
{
    manager->initLocationReadOnly();
    return DataExportText([this](int location) { return location == 0 ? manager.get() : nullptr; });
}

// Yesterday and present are 24 hours apart, 24 * 4 = 96 samples. A sensible range still cannot be
// exported when no item is ticked. Ten minutes is less than the quarter hour of a slot and is
// refused like a reversed range.
void tst_DataExportText::summary_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Items>("items");
    QTest::addColumn<bool>("canExport");
    QTest::addColumn<QString>("summary");
    const QString head = QStringLiteral(
        "Export from 1 Mar 2007 01:00 to 2 Mar 2007 01:00 (96 samples) the following data:");
    QTest::newRow("temperature and pressure")
        << "yesterday"
        << "present" << ticked({DataExportText::ItemTemperature, DataExportText::ItemPressure})
        << true << head + QStringLiteral("\n\nTemperature and pressure.\n");
    QTest::newRow("everything")
        << "yesterday"
        << "present" << DataExportText::allItems() << true
        << head + QStringLiteral("\n\nTime, conditions, temperature, dewpoint, wind speed, "
                                 "direction, pressure and precipitation.\n");
    QTest::newRow("one item") << "yesterday"
                              << "present" << ticked({DataExportText::ItemWindspeed}) << true
                              << head + QStringLiteral("\n\nWind speed.\n");
    QTest::newRow("nothing ticked")
        << "yesterday"
        << "present" << ticked({}) << false
        << head + QStringLiteral("\nNone. Please select data to export.\n");
    QTest::newRow("from after to")
        << "present"
        << "yesterday" << DataExportText::allItems() << false
        << QStringLiteral("Can't export yet, date range is not sensible.");
    QTest::newRow("less than a slot")
        << "10 minutes ago"
        << "now" << DataExportText::allItems() << false
        << QStringLiteral("Can't export yet, date range is not sensible.");
}

// The dates as the person's locale writes them, the year in full; typed back in that form they
// are understood, a British 01/03 being the first of March.
void tst_DataExportText::summaryInTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates)
                              << "3/1/2007 1:00 AM"
                              << "3/2/2007 1:00 AM";
    QTest::newRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << "01/03/2007 01:00"
                             << "02/03/2007 01:00";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "01.03.2007 01:00"
                            << "02.03.2007 01:00";
}

// Checks both ways: relative words come out in the locale's form, and that form, typed in, gives
// the same range. Read month first, the British dates would be 3 January and 3 February, 31 * 96 =
// 2976 samples instead of 96.
void tst_DataExportText::summaryInTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QLocale::setDefault(locale);
    // The default locale belongs to the whole process. A failing QVERIFY2 returns from the
    // function at once, and the guard restores the locale on that way out as well.
    const auto back = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    DataExportText text = makeExport();
    text.setFromDate(QStringLiteral("yesterday"));
    text.setToDate(QStringLiteral("present"));
    text.setItems(DataExportText::allItems());
    QVERIFY2(text.updateSummary().startsWith(
                 QStringLiteral("Export from %1 to %2 (96 samples)").arg(from, to)),
             qPrintable(text.updateSummary()));
    text.setFromDate(from);
    text.setToDate(to);
    QVERIFY2(text.updateSummary().startsWith(
                 QStringLiteral("Export from %1 to %2 (96 samples)").arg(from, to)),
             qPrintable(text.updateSummary()));
}

void tst_DataExportText::summary()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Items, items);
    QFETCH(bool, canExport);
    QFETCH(QString, summary);
    DataExportText text = makeExport();
    text.setFromDate(from);
    text.setToDate(to);
    text.setItems(items);
    QCOMPARE(text.updateSummary(), summary);
    QCOMPARE(text.canExport(), canExport);
}

void tst_DataExportText::rowsOfStoredSamplesOldestFirst_data()
{
    // The flag changes only the separator. Each value, the last one too, is followed by it, which
    // is why the lines end in a tab or in a comma and a space.
    QTest::addColumn<bool>("forFile");
    QTest::addColumn<QString>("rows");
    // Index 0, the end of the range, is not written; slots of validation 0 and 8 are left out.
    QTest::newRow("a file: tabs") << true
                                  << QStringLiteral(
                                         "01-Mar-2007 at 23:30\tFair\t6.000\t1012.500\t\n"
                                         "02-Mar-2007 at 00:00\tN/A\t4.000\t1012.500\t\n"
                                         "02-Mar-2007 at 00:30\tLight Snow\t-2.250\t1012.500\t\n");
    QTest::newRow("the preview: commas")
        << false
        << QStringLiteral("01-Mar-2007 at 23:30, Fair, 6.000, 1012.500, \n"
                          "02-Mar-2007 at 00:00, N/A, 4.000, 1012.500, \n"
                          "02-Mar-2007 at 00:30, Light Snow, -2.250, 1012.500, \n");
}

void tst_DataExportText::rowsOfStoredSamplesOldestFirst()
{
    QFETCH(bool, forFile);
    QFETCH(QString, rows);
    DataExportText text = makeExport();
    // Two hours are eight slots, so the range runs from index 8 down to 1 and takes in the samples
    // at 6 to 2.
    text.setFromDate(QStringLiteral("2 hours ago"));
    text.setToDate(QStringLiteral("now"));
    text.setItems(ticked({DataExportText::ItemTime, DataExportText::ItemConditions,
                          DataExportText::ItemTemperature, DataExportText::ItemPressure}));
    text.setForFile(forFile);
    QCOMPARE(text.createData(1),
             QStringLiteral("Nivo Data Export created at 01:00:00 02-Mar-07\n\n") + heading +
                 QStringLiteral("Oldest sample is first. Order of data (left to right) "
                                "is:\nTime, Conditions, Temperature, Pressure. \n") +
                 rows + dashes);
}

void tst_DataExportText::valuesInTheUsersUnits()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setObject(QStringLiteral("1"), QStringLiteral("temperatureUnitsMenu"));
    settings->setObject(QStringLiteral("1"), QStringLiteral("dewpointUnitsMenu"));
    settings->setObject(QStringLiteral("1"), QStringLiteral("pressureUnitsMenu"));
    settings->setObject(QStringLiteral("2"), QStringLiteral("windspeedUnitsMenu"));
    settings->setObject(QStringLiteral("1"), QStringLiteral("precipitationUnitsMenu"));
    settings->setObject(QStringLiteral("NO"), QStringLiteral("exportShowLocationCheckBox"));
    settings->setObject(QStringLiteral("NO"), QStringLiteral("exportShowHeaderCheckBox"));
    DataExportText text = makeExport();
    text.setFromDate(QStringLiteral("7 hours ago"));
    text.setToDate(QStringLiteral("now"));
    text.setForFile(true);
    const QStringList lines = text.createData(1).split(u'\n');
    // The created-at line, an empty line, three rows and what follows the last newline.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(2).split(u'\t').mid(2, 6),
             QStringList({"42.800", "35.600", "5.396", "315.000", "29.869", "0.098"}));
    // The rows run from the oldest, so the indices fall. Comparing each cell with getDataString()
    // keeps the whole text and the single value in step.
    const int indices[] = {6, 4, 2};
    for (int row = 0; row < 3; ++row) {
        const QStringList values = lines.at(row + 2).split(u'\t');
        // One more than the items, because the tab after the last value leaves an empty piece at
        // the end.
        QCOMPARE(values.size(), DataExportText::ItemCount + 1);
        QCOMPARE(values.last(), QString());
        for (int item = 0; item < DataExportText::ItemCount; ++item)
            QCOMPARE(values.at(item), text.getDataString(0, item, indices[row]));
    }
}

void tst_DataExportText::timesAcrossTheChangeToSummerTime()
{
    // Clocks went forward at 01:00 on 25 March 2007 in London.
    const int slot = 25 * 96 + 3 * 4;   // 26 March, 03:00
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, slot));
    // Five minutes past the slot, so that times counted back from now would show as :05; the last
    // check below looks for that.
    profile->setNow(DataStoreTestProfile::local(2007, 3, 26, 3, 5));
    DataExportText text = makeExport();
    text.setFromDate(QStringLiteral("2 days ago"));
    text.setToDate(QStringLiteral("now"));
    text.setItems(ticked({DataExportText::ItemTime}));
    text.setForFile(true);
    // From 24 March 03:05 to 26 March 03:05 only 47 hours pass, 188 quarter hours, but the index
    // counts 96 slots for each day: slot 2412 less 192 is 2220, or 23 * 96 + 12, 24 March at
    // 03:00.
    const int from = manager->getIndexFromdate(text.fromDate);
    QCOMPARE(from, 192);
    const QString data = text.createData(1);
    const QString rows = data.section(QStringLiteral("Time. \n"), 1).section(dashes, 0, 0);
    QString expected;
    for (int index = from; index > 0; --index)
        expected += text.getDataString(0, DataExportText::ItemTime, index) + u'\t' + u'\n';
    // The expected rows come from getDataString(), which could share a mistake with createData();
    // the fixed times below depend on neither.
    QCOMPARE(rows, expected);
    // Each row has the time of its slot: those before the change keep their wall times.
    QVERIFY(rows.contains(QStringLiteral("24-Mar-2007 at 03:00")));
    QVERIFY(rows.contains(QStringLiteral("25-Mar-2007 at 00:45")));
    QVERIFY(rows.contains(QStringLiteral("25-Mar-2007 at 02:00")));
    QVERIFY(rows.contains(QStringLiteral("26-Mar-2007 at 02:45")));
    QVERIFY(!rows.contains(QStringLiteral(":05\t")));
}

// The history begins in March, so a range in February finds no samples. That is no error:
// canExport() is true, and the text has its headings and dashes with no rows between them.
void tst_DataExportText::rangeBeforeTheHistory()
{
    DataExportText text = makeExport();
    text.setFromDate(QStringLiteral("10-Feb-2007 at 12:00"));
    text.setToDate(QStringLiteral("20-Feb-2007 at 12:00"));
    QVERIFY(text.canExport());
    text.setItems(ticked({DataExportText::ItemTemperature}));
    QCOMPARE(text.createData(1),
             QStringLiteral("Nivo Data Export created at 01:00:00 02-Mar-07\n\n") + heading +
                 QStringLiteral("Oldest sample is first. Order of data (left to right) "
                                "is:\nTemperature. \n") +
                 dashes);
}

// The values pass through float, which cannot hold 1e30 exactly: the nearest float is the long
// number expected here. Not-a-number and minus zero keep their printf forms, and angle brackets,
// ampersands and quotes go out unescaped.
void tst_DataExportText::awkwardTextsAndValues()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QMap<int, QVariantMap> march;
    march.insert(100 - 6, sample(4, double(nan), QStringLiteral("Überwiegend bewölkt")));
    march.insert(100 - 4, sample(4, -0.0, QString(100, u'é')));   // cut to 63, whole letters
    march.insert(100 - 2, sample(1, 1e30, QStringLiteral("<b>Rain & \"snow\"</b>")));
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, march));
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setObject(QStringLiteral("NO"), QStringLiteral("exportShowHeaderCheckBox"));
    settings->setObject(QStringLiteral("Zürich"), QStringLiteral("Location1"));
    DataExportText text = makeExport();
    text.setFromDate(QStringLiteral("2 hours ago"));
    text.setToDate(QStringLiteral("now"));
    text.setItems(ticked({DataExportText::ItemConditions, DataExportText::ItemTemperature}));
    text.setForFile(true);
    const QString expected =
        QStringLiteral("Nivo Data Export created at 01:00:00 02-Mar-07\n\n\n\n"
                       "Data for Zürich follows.\n\n"
                       "Überwiegend bewölkt\tnan\t\n") +
        QString(63, u'é') +
        QStringLiteral("\t-0.000\t\n"
                       "<b>Rain & \"snow\"</b>\t1000000015047466219876688855040.000\t\n");
    // From the caches as the command makes it, from a snapshot as the window does, and as text.
    QCOMPARE(QString::fromUtf8(text.createDataUtf8(1)), expected);
    QCOMPARE(QString::fromUtf8(text.createDataUtf8(*text.takeSnapshot(1))), expected);
    QCOMPARE(text.createData(1), expected);
}

// The typed dates are read month first, 03/01/07 being 1 March 2007. The times lose their colon,
// 14:30 becoming 1430, since Windows refuses a colon in a file name and a slash would split the
// path.
void tst_DataExportText::proposedFileName()
{
    DataExportText text = makeExport();
    text.setFromDate(QStringLiteral("14:30 03/01/07"));
    text.setToDate(QStringLiteral("15:45 03/01/07"));
    const QString name = text.proposedFileName();
    QCOMPARE(name, QStringLiteral("Nivo Export 1 Mar 2007 1430 to 1 Mar 2007 1545.txt"));
    QVERIFY(!name.contains(u':'));
    QVERIFY(!name.contains(u'/'));
}

// The second text is shorter than the first, so bytes left from the old file would show when it is
// read back. Writing into a folder that does not exist must fail with a message and leave no file.
void tst_DataExportText::fileWrittenWhole()
{
    const QString path = profile->path(QStringLiteral("export.txt"));
    QString error;
    QVERIFY(
        DataExportText::writeFile(path, QStringLiteral("old text, longer than the new\n"), &error));
    QVERIFY2(DataExportText::writeFile(path, QStringLiteral("Überwiegend bewölkt\t\n"), &error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("Überwiegend bewölkt\t\n"));

    const QString missing = profile->path(QStringLiteral("no such folder/export.txt"));
    QVERIFY(!DataExportText::writeFile(missing, QStringLiteral("text"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(missing));
}

namespace {
// Gives the reference text. The longest finite value, near -3.4e38, needs 44 characters: a sign,
// 39 digits, the point and three decimals.
QString printfText(float value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.3f", double(value));
    return QString::fromLatin1(buffer);
}

// valueText() returns the end of what it wrote, so the length is the difference of the pointers
// and no closing zero is needed.
QString valueText(float value)
{
    char buffer[DataExportText::valueTextSize];
    return QString::fromLatin1(buffer, DataExportText::valueText(value, buffer) - buffer);
}
}   // namespace

void tst_DataExportText::valueTextIsPrintfs_data()
{
    QTest::addColumn<float>("value");
    QTest::newRow("zero") << 0.0f;
    QTest::newRow("negative zero") << -0.0f;
    QTest::newRow("a small negative rounds to -0.000") << -0.0004f;
    QTest::newRow("half a thousandth rounds to even, down") << 0.0625f;
    QTest::newRow("half a thousandth rounds to even, up") << 0.1875f;
    QTest::newRow("just above a half") << 1.0005f;
    QTest::newRow("the smallest float") << std::numeric_limits<float>::denorm_min();
    QTest::newRow("pressure") << 1012.5f;
    QTest::newRow("negative") << -40.125f;
    QTest::newRow("near 2^44") << 1.7e13f;
    QTest::newRow("beyond 2^44") << 3.0e13f;
    QTest::newRow("the largest float") << std::numeric_limits<float>::max();
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity();
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN();
}

void tst_DataExportText::valueTextIsPrintfs()
{
    QFETCH(float, value);
    QCOMPARE(valueText(value), printfText(value));
}

// A step of 9973 tries 430660 of the 2^32 bit patterns, about 841 for each exponent and sign,
// infinities and not-a-numbers included in the range. The counter has 64 bits because a 32-bit one
// would wrap round before passing 0xffffffff, and the loop would not end.
void tst_DataExportText::valueTextIsPrintfsForAnyFloat()
{
    // Bit patterns spread over every exponent and sign.
    for (quint64 bits = 0; bits <= 0xffffffffu; bits += 9973) {
        const float value = std::bit_cast<float>(quint32(bits));
        if (valueText(value) != printfText(value))
            QFAIL(qPrintable(QStringLiteral("%1: %2 where printf writes %3")
                                 .arg(quint32(bits), 8, 16, QLatin1Char('0'))
                                 .arg(valueText(value), printfText(value))));
    }
}

QTEST_GUILESS_MAIN(tst_DataExportText)
#include "tst_DataExportText.moc"
