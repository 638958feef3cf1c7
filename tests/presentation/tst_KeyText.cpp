/*
 * Checks the lines KeyText::block() builds for one place, and the hour-change figure on its own.
 * Where it matters, a test writes a month of samples and sets the clock before the manager's
 * init(), then hands the manager over through a stub source and compares the returned KeyBlock.
 * Slots are quarter hours counted from the start of the month, and the index given to block()
 * counts slots back from now. At 01:00 on 2 March now is slot 100, so index 4 is slot 96,
 * midnight.
 */
#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "datastore/NivoDataManager.h"
#include "datastore/UnitLabels.h"
#include "presentation/HourChangeText.h"
#include "presentation/KeyText.h"
#include "presentation/WeatherViewSource.h"
#include "settings/SettingsStore.h"

#include <QtTest>
#include <memory>

// The key's lines for a place, read from a real store at the graphs' scroll position.
class tst_KeyText final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hourChange();
    // Qt Test does not run a slot ending in _data as a test: it calls it first, then runs the slot
    // of the same name once per row.
    void lines_data();
    void lines();
    void slotWithoutReading();
    void placeWithoutReading();
    void placeNotInUse();
};

namespace {
// Only index 0 has a manager. The pointer is borrowed, so the manager must outlive this object;
// the tests declare it first, which destroys it last.
class Places final : public WeatherViewSource
{
public:
    NivoDataManager *manager = nullptr;
    bool inUse = true;

    NivoDataManager *dataManager(int index) const override
    {
        return index == 0 ? manager : nullptr;
    }
    bool isLocationInUse(int index) const override { return index == 0 && inUse; }
    QString locationName(int) const override { return QStringLiteral("Glasgow"); }
    QString currentConditions(int index) const override
    {
        return index == 0 ? QStringLiteral("Light Rain") : QString();
    }
    QString unitsString(DataSelector selector) const override
    {
        // The manager is used here without a null check, so a test must set it before block() asks
        // for a unit.
        return UnitLabels::getUnitsString(selector, manager->get_units(selector));
    }
    int graphScrollIndex() const override { return 0; }
    bool isBooted() const override { return true; }
    bool isShuttingDown() const override { return false; }
};
}   // namespace

// The sample an hour back has temperature 96.0 and pressure 1000.0, which gives the change
// figures: 12.3 - 96.0 = -83.7 and 1012.4 - 1000.0 = +12.4. In inches of mercury that pressure
// change is about 0.37 and reads +0.4, so the change has one decimal where the value has two.
void tst_KeyText::lines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pressureUnits");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<QString>("humidity");       // the start of the humidity line
    QTest::addColumn<QStringList>("expected");   // the temperature, pressure and last lines
    QTest::addColumn<QString>("conditions");     // empty: no line of conditions
    // The change over the last hour is labelled as one.
    QTest::newRow("now") << 0 << 0 << false << "Relative humidity 54%"
                         << QStringList{"Temperature 12.3\u00b0C (\u221283.7 in the last hour)",
                                        "Pressure 1012.4 mBar (+12.4 in the last hour)",
                                        "Updated at 01:00:30"}
                         << "Light Rain";
    // Scrolled back: no change figures, no line for conditions never reported, the sample's
    // date as the locale writes it.
    QTest::newRow("an hour back") << 4 << 0 << false << "Relative humidity "
                                  << QStringList{"Temperature 96.0\u00b0C", "Pressure 1000.0 mBar",
                                                 "Historical: 2 Mar 2007 00:00"}
                                  << QString();
    // Inches of mercury take two decimals.
    QTest::newRow("inches of mercury")
        << 0 << 1 << false << "Relative humidity 54%"
        << QStringList{"Temperature 12.3\u00b0C (\u221283.7 in the last hour)",
                       "Pressure 29.87 in Hg (+0.4 in the last hour)", "Updated at 01:00:30"}
        << "Light Rain";
}

void tst_KeyText::lines()
{
    QFETCH(int, index);
    QFETCH(int, pressureUnits);
    QFETCH(bool, bad);
    QFETCH(QString, humidity);
    QFETCH(QStringList, expected);
    QFETCH(QString, conditions);
    DataStoreTestProfile profile;
    // The value comes first and the key second.
    SettingsStore::sharedInstance()->setInteger(pressureUnits, QStringLiteral("pressureUnitsMenu"));
    QMap<int, QVariantMap> samples;
    samples.insert(96, DataStoreTestProfile::marked(2007, 3, 96));
    samples.insert(99, DataStoreTestProfile::marked(2007, 3, 99));
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    // This reading belongs to the current slot, 100, on top of the two samples from the file.
    // Index 0 shows it, index 4 does not.
    manager.insert(measuredReading(12.3f, 3.0f, 12.3f, 54.0f, 1012.4f, 10.0f, 225.0f, 0.5f,
                                   QStringLiteral("Light Rain")),
                   {}, true);
    Places places;
    places.manager = &manager;

    const KeyBlock block = KeyText::block(places, 0, index);
    QVERIFY(block.inUse);
    QCOMPARE(block.name, QStringLiteral("Glasgow"));
    QCOMPARE(block.bad, bad);
    // Conditions sit at index 7, just ahead of the last line. Without them that line drops out as
    // a whole, so the count falls to eight and no empty line is left.
    QCOMPARE(block.lines.size(), conditions.isEmpty() ? 8 : 9);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{block.lines[0], block.lines[5], block.lines.last()}), expected);
    QVERIFY2(block.lines[2].startsWith(humidity), qPrintable(block.lines[2]));
    QCOMPARE(block.lines[1].left(10), QStringLiteral("Dew point "));
    QCOMPARE(block.lines[3].left(11), QStringLiteral("Wind chill "));
    QVERIFY2(block.lines[4].startsWith(QLatin1String("Wind speed ")) &&
                 block.lines[4].contains(QLatin1String(" from ")),
             qPrintable(block.lines[4]));
    if (!conditions.isEmpty())
        QCOMPARE(block.lines[7], conditions);
    // A label with an empty value would end in a space. Together with the prefix check above, this
    // shows that the hour-back row, which expects just "Relative humidity ", does have something
    // after the label.
    for (const QString &line : block.lines)
        QVERIFY2(!line.contains(QLatin1String("N/A")) && !line.contains(QLatin1String("Cal")) &&
                     !line.endsWith(u' '),
                 qPrintable(line));
}

// A slot with no reading shows no values: the store's stand-ins are not weather.
void tst_KeyText::slotWithoutReading()
{
    DataStoreTestProfile profile;
    QMap<int, QVariantMap> samples;
    // Midnight is slot 96 and the reading inserted below lands in slot 100. Slot 98 (index 2)
    // therefore lies between two readings, while slot 94 (index 6) lies before both.
    samples.insert(96, DataStoreTestProfile::marked(2007, 3, 96));
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(12.3f, 3.0f, 12.3f, 54.0f, 1012.4f, 10.0f, 225.0f, 0.5f,
                                   QStringLiteral("Light Rain")),
                   {}, true);
    Places places;
    places.manager = &manager;
    // Older than the first reading (00:00 on 2 March): nothing was measured.
    const KeyBlock block = KeyText::block(places, 0, 6);
    QVERIFY(block.inUse);
    QVERIFY(block.noReading);
    QCOMPARE(block.lines, (QStringList{"No reading at this time", "Historical: 1 Mar 2007 23:30"}));
    // The gap between the two readings was filled in: those values stand.
    QVERIFY(!KeyText::block(places, 0, 2).noReading);
}

void tst_KeyText::placeWithoutReading()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    Places places;
    places.manager = &manager;
    const KeyBlock block = KeyText::block(places, 0, 0);
    QVERIFY(block.inUse);
    QVERIFY(block.noReading);
    // A place that has yet to report is not a bad one: the two flags are set independently.
    QVERIFY(!block.bad);
    QCOMPARE(block.lines, QStringList{QStringLiteral("No reading yet")});
}

void tst_KeyText::placeNotInUse()
{
    DataStoreTestProfile profile;
    NivoDataManager manager(0);
    manager.init();
    Places places;
    places.manager = &manager;
    // The manager is present and started, so this flag alone reduces the block to a single line.
    places.inUse = false;
    const KeyBlock block = KeyText::block(places, 0, 0);
    QVERIFY(!block.inUse);
    // This is not the "Glasgow" that locationName() returns: a place not in use does not take its
    // name from there.
    QCOMPARE(block.name, QStringLiteral("Location1"));
    QCOMPARE(block.lines, QStringList{QStringLiteral("Not in use")});
}

// No reading an hour back (the store's 10000000), or a view of the past: nothing is told.
void tst_KeyText::hourChange()
{
    QCOMPARE(HourChangeText::of(10000000.0f, false), QString());
    QCOMPARE(HourChangeText::of(0.44f, false), QStringLiteral("(+0.4 in the last hour)"));
    // The sign is U+2212, the true minus, not the ASCII hyphen, so a plainly converted negative
    // number would not match.
    QCOMPARE(HourChangeText::of(-2.24f, false), QStringLiteral("(\u22122.2 in the last hour)"));
    // The figure is the one that gave "+0.4" above, so the flag alone silences it.
    QCOMPARE(HourChangeText::of(0.44f, true), QString());
}

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// after it.
QTEST_MAIN(tst_KeyText)
#include "tst_KeyText.moc"
