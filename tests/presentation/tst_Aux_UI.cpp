/*
 * Runs Aux_UI against a store with known readings and checks the icon pictures it cycles through,
 * the red tint and the tray text. Fixture writes a sample file, sets the clock, opens a
 * NivoDataManager and inserts one reading; OnePlace then presents that manager to Aux_UI as place
 * 0. Which items take part in the cycle is decided by switches in the shared SettingsStore, so a
 * test sets them before it asks for a picture. The position in the cycle belongs to the Aux_UI
 * object, and successive calls on one object move it on.
 */
#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "datastore/NivoDataManager.h"
#include "datastore/UnitLabels.h"
#include "presentation/Aux_UI.h"
#include "presentation/CompassWords.h"
#include "presentation/WeatherViewSource.h"
#include "settings/SettingsStore.h"

#include <QtTest>
#include <memory>

// The application icon's weather picture and the tray's tool tip, drawn from a real store.
class tst_Aux_UI final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void itemsCycle_data();
    void itemsCycle();
    void nothingWhileStartingOrQuitting();
    void badReadingTintsRed_data();
    void badReadingTintsRed();
    void trayToolTip();
    void trayToolTipWithoutReadings();
};

namespace {
// The order matters to a reader of the rows below: an item's number is its place here counted from
// 1, so dockShowTemperature is 1, dockShowDewpoint 2, dockShowCurrent 8 and dockShowTime 9.
const char *const allSwitches[] = {
    "dockShowTemperature",   "dockShowDewpoint",  "dockShowWindchill",
    "dockShowPressure",      "dockShowWindspeed", "dockShowWinddirection",
    "dockShowPrecipitation", "dockShowCurrent",   "dockShowTime"};

// The first place only, with a store of its own.
class OnePlace final : public WeatherViewSource
{
public:
    // Not owned. Null stands for a place without a store, which trayToolTipWithoutReadings relies
    // on.
    NivoDataManager *manager = nullptr;
    // The state is held in plain fields because the tests change it after Aux_UI has been given
    // its pointer to this object.
    bool inUse = true;
    bool booted = true;
    bool quitting = false;
    QString conditions = QStringLiteral("Light Rain");

    NivoDataManager *dataManager(int index) const override
    {
        return index == 0 ? manager : nullptr;
    }
    bool isLocationInUse(int index) const override { return index == 0 && inUse; }
    QString locationName(int index) const override
    {
        return index == 0 ? QStringLiteral("Glasgow") : QString();
    }
    QString currentConditions(int index) const override
    {
        return index == 0 ? conditions : QString();
    }
    QString unitsString(DataSelector selector) const override
    {
        // Without a manager there is no unit setting to ask for, so unit 0 is used instead of
        // going through the null pointer.
        return UnitLabels::getUnitsString(selector, manager ? manager->get_units(selector) : 0);
    }
    int graphScrollIndex() const override { return 0; }
    bool isBooted() const override { return booted; }
    bool isShuttingDown() const override { return quitting; }
};

// A store whose newest reading is at 01:00 on 2 March 2007, with one an hour before it.
struct Fixture
{
    // Declared first so that the profile is set up before the manager and outlives it: members are
    // destroyed in reverse order.
    DataStoreTestProfile profile;
    std::unique_ptr<NivoDataManager> manager;
    OnePlace source;

    // Only SampleReal gives a measured reading. Any other value takes the carriedOver branch, and
    // the number itself is not stored.
    explicit Fixture(int validation = 4)
    {
        QMap<int, QVariantMap> samples;
        // Samples are numbered by quarter hour within the month: 96 quarters are 24 hours, so this
        // one is at 00:00 on 2 March.
        samples.insert(96, DataStoreTestProfile::marked(2007, 3, 96));
        DataStoreTestProfile::writeMonth(0, 2007, 3, samples);
        // The clock stands 30 seconds past the quarter hour, and the tool tip is still expected to
        // say 01:00. It is set before the manager is created, initialised and given its reading.
        profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
        // Created here and not in the member list because the month's file and the clock have to
        // be in place first.
        manager = std::make_unique<NivoDataManager>(0);
        manager->init();
        manager->insert(
            (validation == SampleReal
                 ? measuredReading(12.3f, 3.0f, 12.3f, 54.0f, 1012.4f, 10.0f, 225.0f, 0.5f,
                                   QStringLiteral("Light Rain"))
                 : carriedOver(measuredReading(12.3f, 3.0f, 12.3f, 54.0f, 1012.4f, 10.0f, 225.0f,
                                               0.5f, QStringLiteral("Light Rain")))),
            {}, true);
        source.manager = manager.get();
    }
};

// Writes every switch, off as well as on. The settings store is shared by all tests in the
// process, so a switch left on by an earlier row would otherwise join this row's cycle.
void switchOnly(const QStringList &on)
{
    for (const char *key : allSwitches)
        SettingsStore::sharedInstance()->setBool(on.contains(QLatin1String(key)),
                                                 QLatin1String(key));
}

// Counts pixels that are nearly opaque and clearly red. The limits leave out the pale or
// see-through pixels at smoothed edges: (255, 0, 0) counts, (255, 100, 100) does not.
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() > 200 && c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    return count;
}
}   // namespace

void tst_Aux_UI::itemsCycle_data()
{
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QList<int>>("items");   // 0: the program's own icon
    const QStringList all(std::begin(allSwitches), std::end(allSwitches));
    // A new Aux_UI behaves as if item 1 had just been shown, so with everything on the first call
    // gives 2.
    QTest::newRow("all: from the second") << all << true << QList<int>{2, 3, 4, 5};
    // With one switch on, the search goes all the way round and comes back to the same item each
    // time.
    QTest::newRow("temperature only")
        << QStringList{"dockShowTemperature"} << true << QList<int>{1, 1, 1};
    // After 1 the next item switched on is 9, and from 9 the search wraps to 1.
    QTest::newRow("temperature and time")
        << QStringList{"dockShowTemperature", "dockShowTime"} << true << QList<int>{9, 1, 9};
    // From 1 the cycle goes to 2 and then 8; item 9 is off, so the search passes over it and wraps
    // to 2.
    QTest::newRow("conditions wraps past time")
        << QStringList{"dockShowDewpoint", "dockShowCurrent"} << true << QList<int>{2, 8, 2};
    // Wind chill, wind direction and precipitation alone do not count.
    QTest::newRow("wind chill only")
        << QStringList{"dockShowWindchill"} << true << QList<int>{0, 0};
    QTest::newRow("three uncounted")
        << QStringList{"dockShowWindchill", "dockShowWinddirection", "dockShowPrecipitation"}
        << true << QList<int>{0};
    QTest::newRow("place not in use") << all << false << QList<int>{0, 0};
}

void tst_Aux_UI::itemsCycle()
{
    QFETCH(QStringList, on);
    QFETCH(bool, inUse);
    QFETCH(QList<int>, items);
    Fixture fixture;
    fixture.source.inUse = inUse;
    switchOnly(on);
    // One object serves the whole row, since a fresh one for each call would start the cycle again
    // from item 1.
    Aux_UI aux(&fixture.source);
    for (int expected : items) {
        const std::optional<Aux_UI::DockPicture> picture = aux.set_dock_icon();
        QVERIFY(picture.has_value());
        // An expected 0 still means a picture of full size, marked as standard, and not an empty
        // optional.
        QCOMPARE(picture->standard, expected == 0);
        QCOMPARE(picture->item, expected);
        QCOMPARE(picture->image.size(), QSize(Aux_UI::iconSize, Aux_UI::iconSize));
        QVERIFY(!picture->image.isNull());
    }
}

void tst_Aux_UI::nothingWhileStartingOrQuitting()
{
    Fixture fixture;
    Aux_UI aux(&fixture.source);
    fixture.source.booted = false;
    QVERIFY(!aux.set_dock_icon().has_value());
    // Booted is put back to true so that quitting alone has to stop the next call.
    fixture.source.booted = true;
    fixture.source.quitting = true;
    QVERIFY(!aux.set_dock_icon().has_value());
    QCOMPARE(aux.itemShownLast(), 1);   // the cycle did not move
}

void tst_Aux_UI::badReadingTintsRed_data()
{
    QTest::addColumn<int>("validation");
    QTest::addColumn<bool>("red");
    QTest::newRow("good reading") << 4 << false;
    // The 1 stands for any value other than SampleReal, which makes the fixture insert a
    // carried-over reading.
    QTest::newRow("synthesized reading") << 1 << true;
}

void tst_Aux_UI::badReadingTintsRed()
{
    QFETCH(int, validation);
    QFETCH(bool, red);
    Fixture fixture(validation);
    // Leaves the temperature as the one item, so both rows draw the same number and differ only in
    // the tint.
    switchOnly({QStringLiteral("dockShowTemperature")});
    Aux_UI aux(&fixture.source);
    // The argument scales the picture, which comes out 256 pixels square; the red pixel count
    // below applies to that size.
    const std::optional<Aux_UI::DockPicture> picture = aux.set_dock_icon(2.0);
    QVERIFY(picture.has_value());
    QCOMPARE(picture->image.size(), QSize(256, 256));
    if (red)
        QVERIFY(redPixels(picture->image) > 200);
    else
        QCOMPARE(redPixels(picture->image), 0);
}

void tst_Aux_UI::trayToolTip()
{
    Fixture fixture;
    // The expected pressure and its unit are read back from the store below, so the text follows
    // this setting and needs no converted figure written out.
    SettingsStore::sharedInstance()->setInteger(1, QStringLiteral("pressureUnitsMenu"));
    Aux_UI aux(&fixture.source);
    const QString unit = fixture.source.unitsString(SelectorTemperature);
    // This form of arg fills in all markers in one pass, so %1 may stand twice and a percent sign
    // inside an inserted text is not taken for a marker.
    const QString expected =
        QStringLiteral("Nivostat: Glasgow\n"
                       "Temperature 12.3%1, falling\n"
                       "Dew point 3.0%1\n"
                       "Pressure %2 %3, rising\n"
                       "Wind 10.0 %4 from %5\n"
                       "Precipitation 0.50 %6/h\n"
                       "Light Rain\n"
                       "Updated at 01:00")
            .arg(unit, QString::number(fixture.manager->current(SelectorPressure), 'f', 1),
                 fixture.source.unitsString(SelectorPressure),
                 fixture.source.unitsString(SelectorWindspeed),
                 CompassWords::fullyExpanded(225.0f,
                                             fixture.manager->get_units(SelectorWinddirection)),
                 fixture.source.unitsString(SelectorPrecipitation));
    QCOMPARE(aux.trayToolTip(), expected);
}

void tst_Aux_UI::trayToolTipWithoutReadings()
{
    DataStoreTestProfile profile;
    // The manager stays null: place 0 has a name and is in use, but has no store behind it.
    OnePlace source;
    Aux_UI aux(&source);
    QCOMPARE(aux.trayToolTip(), QStringLiteral("Nivostat: Glasgow\nNo readings yet"));
    // The same Aux_UI must notice this, so the use of a place is looked up at each call. An unused
    // place also loses its name in the heading.
    source.inUse = false;
    QCOMPARE(aux.trayToolTip(), QStringLiteral("Nivostat\nNo place is in use"));
}

QTEST_MAIN(tst_Aux_UI)
#include "tst_Aux_UI.moc"
