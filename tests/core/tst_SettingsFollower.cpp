/*
 * Checks how a changed setting reaches the running program, first as a plain mapping from key to
 * effect flags, then through a live controller. The live tests write to the shared SettingsStore
 * as a preferences pane would and watch the place managers, the recording UI host and the dock
 * timer. Conversions change at once, while redraws are gathered until the event loop runs, so the
 * tests read the former directly and wait for the latter. Each live test has a profile of its own,
 * created before the controller.
 */
#include "ControllerStartUp.h"
#include "ManualClock.h"
#include "RecordingUiHost.h"
#include "TestProfile.h"
#include "base/ProgramTimer.h"
#include "core/NivoController.h"
#include "core/SettingsFollower.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

class tst_SettingsFollower : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void effects_data();
    void effects();
    void unitChangeIsFollowedWithoutRestart();
    void dockPeriodChangeRestartsTheTimer();
    void startUpReadsNoUnknownKey();
};

void tst_SettingsFollower::effects_data()
{
    using F = SettingsFollower;
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("effects");
    // Flags joined with | already fit the int column; a single flag needs the int() cast, because
    // QTest insists that the value's type matches the column's.
    QTest::newRow("temperature unit")
        << "temperatureUnitsMenu" << (F::Units | F::DockIcon | F::Redraw);
    QTest::newRow("lock") << "lockTempDew" << (F::Units | F::DockIcon | F::Redraw);
    QTest::newRow("dock period") << "dockUpdateTime" << int(F::DockTimer);
    QTest::newRow("restart script") << "kicker" << int(F::RestartScript);
    QTest::newRow("dock switch") << "dockShowPressure" << int(F::DockIcon);
    // The place shown in the dock concerns the icon alone, whereas a place's name or in-use switch
    // below also changes the views.
    QTest::newRow("dock place") << "dockShowLocationMenu" << int(F::DockIcon);
    QTest::newRow("dock colour") << "dockTextGreen" << int(F::DockIcon);
    QTest::newRow("place name") << "Location2" << (F::Redraw | F::DockIcon);
    QTest::newRow("place in use") << "Location3InUse" << (F::Redraw | F::DockIcon);
    QTest::newRow("line colour") << "Location3ColourBlue" << int(F::Redraw);
    QTest::newRow("background") << "backgroundColourRed" << int(F::Redraw);
    QTest::newRow("alpha") << "foregroundAlpha" << int(F::Redraw);
    QTest::newRow("line width") << "graphLineWidth" << int(F::Redraw);
    QTest::newRow("missing style") << "missingDataStyle" << int(F::Redraw);
    QTest::newRow("floating window") << "floaterLocation" << int(F::Redraw);
    // These two keys must map to no effect at all, so that storing an address or a window's state
    // causes no redraw.
    QTest::newRow("e-mail") << "Email1" << int(F::None);
    QTest::newRow("window open") << "StatsWinOpen" << int(F::None);
}

void tst_SettingsFollower::effects()
{
    QFETCH(QString, key);
    QFETCH(int, effects);
    QCOMPARE(SettingsFollower::effectsOf(key), effects);
}

// A pane writes the temperature unit: the places convert in the new unit at once, and the views
// and the dock icon redraw once for the lot.
void tst_SettingsFollower::unitChangeIsFollowedWithoutRestart()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    NivoDataManager *place = controller.get_Nivodatamanager(0);
    QVERIFY(place);
    QCOMPARE(place->get_units(SelectorTemperature), 0);
    QCOMPARE(place->convert(20.0f, SelectorTemperature), 20.0f);
    // Lets anything still queued from start-up run first, so the counts taken next are a steady
    // baseline.
    QCoreApplication::processEvents();
    const int redraws = ui.redraws;
    const int dockUpdates = ui.dockIconUpdates;

    SettingsStore *store = SettingsStore::sharedInstance();
    store->setInteger(1, Keys::temperatureUnitsMenu);
    store->setInteger(1, Keys::dewpointUnitsMenu);
    // Read without returning to the event loop, so the new unit must already apply here: 20 * 9 /
    // 5 + 32 = 68.
    QCOMPARE(place->get_units(SelectorTemperature), 1);
    QCOMPARE(place->convert(20.0f, SelectorTemperature), 68.0f);
    // Another place and the other setting, to show that the change is not limited to place 0 or to
    // temperature.
    QCOMPARE(controller.get_Nivodatamanager(2)->get_units(SelectorDewpoint), 1);
    // Two settings were written, yet one redraw is expected, since both writes come before the
    // event loop runs.
    QTRY_COMPARE(ui.redraws, redraws + 1);
    QCOMPARE(ui.dockIconUpdates, dockUpdates + 1);

    // Writing the same value again sets nothing in motion.
    store->setObject(QStringLiteral("1"), Keys::temperatureUnitsMenu);
    QCoreApplication::processEvents();
    QCOMPARE(ui.redraws, redraws + 1);
}

void tst_SettingsFollower::dockPeriodChangeRestartsTheTimer()
{
    TestProfile profile;
    // No place in use: the first fetch, due while the clock runs, asks no decoder.
    TestProfile::registerDefaults();
    // Done before the controller is started, so that start-up already finds the places switched
    // off.
    for (int index = 0; index < 3; ++index)
        SettingsStore::sharedInstance()->setBool(false, Keys::LocationInUse.ofIndex(index));
    RecordingUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    QSignalSpy ticks(controller.dockTimer(), &ProgramTimer::fired);
    SettingsStore::sharedInstance()->setFloat(1.0f, Keys::dockUpdateTime);
    // Thirty steps of 0.1 make 3 seconds. A period of 1 second gives about three ticks, and asking
    // for two leaves room for where the first one falls; the old period would give none.
    for (int step = 0; step < 30; ++step)   // 3 seconds: no tick at the old period of 5
        profile.clock()->advance(0.1);
    QVERIFY2(ticks.size() >= 2, qPrintable(QString::number(ticks.size())));
}

// Every key the start-up reads is one of the table (a whole run is checked end to end).
void tst_SettingsFollower::startUpReadsNoUnknownKey()
{
    TestProfile profile;
    RecordingUiHost ui;
    NivoController controller(&ui);
    // The counter belongs to the shared store and may already hold reads from earlier tests, so
    // only the difference counts.
    const int before = SettingsStore::sharedInstance()->unknownKeyReads();
    QVERIFY(runStartUp(&controller));
    // Forces a redraw as well, so keys that are read while drawing are included in the count.
    controller.force_redraw();
    QCOMPARE(SettingsStore::sharedInstance()->unknownKeyReads(), before);
}

QTEST_GUILESS_MAIN(tst_SettingsFollower)
#include "tst_SettingsFollower.moc"
