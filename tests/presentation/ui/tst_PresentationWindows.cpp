/*
 * Drives the real graph windows, control panels and print path over one month file of made-up
 * readings, and checks what a person would see along with what is stored in the settings. Each
 * test builds a Fixture first, which saves the month, sets the clock and starts the data manager,
 * and only then shows windows or panels. Input goes in through clicks, keys or slider values on
 * one panel, and the effect is read from the other panel, the graphs or the shared settings.
 * Settings that a window reads as it opens are therefore written before it is shown. Painting and
 * cross-fades run through the event loop, so results that depend on them are waited for instead of
 * being read at once.
 */
#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "base/LocalDates.h"
#include "base/NivoTime.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/NivoDataManager.h"
#include "presentation/WindowPositions.h"
#include "presentation/ui/GraphPrinter.h"
#include "presentation/ui/GraphWindow.h"
#include "presentation/ui/NivoControlPanel.h"
#include "presentation/ui/PresentationWindows.h"
#include "presentation/ui/PrintSelectionDialog.h"
#include "presentation/ui/WindowFrames.h"
#include "settings/SettingsStore.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The graph windows and control panels as a person uses them, over a real data manager.
class tst_PresentationWindows final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scrollButtons_data();
    void scrollButtons();
    void spanOnOnePanelMovesTheOther_data();
    void spanOnOnePanelMovesTheOther();
    void smoothingFollowsToBothPanels();
    void locationBoxesFollowToBothPanels();
    void ampersandInAPlaceNameIsShown();
    void spanSliderKeysFollowItsLook();
    void redrawAfterACycle();
    void everyGraphWindowReadsUnderThePointer();
    void closedGraphWindowStaysClosed();
    void firstRunFitsTheScreen();
    void savedFrameComesBackOnScreen_data();
    void savedFrameComesBackOnScreen();
    void positionSets_data();
    void positionSets();
    void switchingLayoutsCrossFades();
    void showingTheVisibleLayoutDoesNothing();
    void typedDateScrollsTheGraphs();
    void statusTextOnBothPanels();
    void printsOneLandscapePagePerTickedGraph_data();
    void printsOneLandscapePagePerTickedGraph();
    void printedGraphFillsThePage();
};

namespace {
// The same shared store that the windows under test read and write, so a test can prepare a value
// here and later read back what a click has stored.
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Location 1 with readings in the last `count` slots of March 2007 up to 10 March 06:00.
struct Fixture
{
    // The order matters: the month file is saved and the clock is set before the manager is
    // initialised, so it starts with the readings already on disk. The members are built before
    // this body runs, so the windows object exists earlier, but its panels and graphs are asked
    // for later by the tests.
    explicit Fixture(int count = 2000)
    {
        // With places 2 and 3 out of use, whatever a graph draws or a panel lists comes from place
        // 1 alone.
        settings()->setBool(false, QStringLiteral("Location2InUse"));
        settings()->setBool(false, QStringLiteral("Location3InUse"));
        // Slots are 15 minutes long, 96 to a day. Nine full days give 864 and six hours give 24
        // more, so 10 March 06:00 is slot 888.
        const int nowSlot = 9 * 96 + 24;
        QMap<int, QVariantMap> records;
        // Counts backwards from the newest slot and stops at slot 0. The default of 2000 is more
        // than the month holds, so slots 888 down to 0 are filled, 889 readings in all.
        for (int k = 0; k < count && nowSlot - k >= 0; ++k) {
            QVariantMap sample = DataStoreTestProfile::marked(2007, 3, nowSlot - k);
            // The values repeat in short cycles, temperature from 5 to 13 and pressure from 1005
            // to 1017, so the curves are not flat and their ranges are known. The redraw test
            // relies on 13 being the highest temperature here.
            sample.insert(QStringLiteral("temperature_C"), double(5 + k % 9));
            sample.insert(QStringLiteral("pressure_mB"), 1005.0 + k % 13);
            records.insert(nowSlot - k, sample);
        }
        // The month says its newest reading is the one of 06:00.
        const double start = DataStoreTestProfile::local(2007, 3, 1, 0, 0, 1);
        MonthDictionary month =
            MonthDictionary::newMonth(start, DataStoreTestProfile::local(2007, 3, 10, 6, 0), 31);
        for (auto it = records.begin(); it != records.end(); ++it)
            month.sampleArray[it.key()] = it.value();
        // Place index 0 is the one the settings call Location1; the manager below is built with
        // the same index, so it looks for this file.
        QCOMPARE(MonthFileWriter::save(month, MonthFilePaths::pathForMonth(0, 2007, 3)),
                 MonthSaveStatus::Saved);
        // The clock stands just past 06:00, so the newest reading belongs to the current slot and
        // scroll index 0 means 10 March 06:00.
        profile.setNow(DataStoreTestProfile::local(2007, 3, 10, 6, 0, 30));
        manager.init();
    }

    // The order of these members is a rule: they are destroyed in reverse, so the windows go
    // first, while the manager their callback hands out still exists, and the manager goes before
    // the profile.
    DataStoreTestProfile profile;
    NivoDataManager manager{0};
    // Only index 0 has a manager. The other places give null, which the windows have to cope with
    // in these tests.
    PresentationWindows windows{[this](int k) { return k == 0 ? &manager : nullptr; }};
};

struct ButtonsShown
{
    bool back;
    bool forward;
};

// Reads the first button on each side as the sign of whether scrolling that way is possible at
// all.
ButtonsShown buttonsOf(const NivoControlPanel *panel)
{
    return {panel->backButton(0)->isEnabled(), panel->forwardButton(0)->isEnabled()};
}
}   // namespace

// Tags 1 to 3 are the back buttons and 4 to 6 the forward ones, pressed in the order listed. The
// index counts slots back from now, so 0 is the newest view.
void tst_PresentationWindows::scrollButtons_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<unsigned>("index");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    // The history holds the 889 readings of March up to now, the first at index 888: the
    // oldest view has that reading at its left edge (888 less the span's length).
    QTest::newRow("50 days: the whole history is in view")
        << 50 << QList<int>{1} << 0u << false << false;
    // The single-step button moves by an amount that depends on the span: one slot here, while the
    // row from the oldest view shows ten slots at 7 days (217 to 207).
    QTest::newRow("1 day: one slot") << 1 << QList<int>{1} << 1u << true << true;
    QTest::newRow("two steps") << 7 << QList<int>{2} << 20u << true << true;
    // A day's view has a length of 95, one less than its 96 slots, so the oldest position is 888 -
    // 95 = 793.
    QTest::newRow("to the oldest") << 1 << QList<int>{3} << 793u << false << true;
    // Seven days have a length of 7 * 96 - 1 = 671, so the oldest position is 888 - 671 = 217. A
    // further step back has to leave it there.
    QTest::newRow("back from the oldest stops there")
        << 7 << QList<int>{3, 1} << 217u << false << true;
    QTest::newRow("forward from the oldest") << 7 << QList<int>{3, 4} << 207u << true << true;
    QTest::newRow("to now") << 7 << QList<int>{2, 2, 6} << 0u << true << false;
    // One small step back followed by a larger one forward would overshoot now, so the index must
    // stop at 0 and not wrap, being unsigned.
    QTest::newRow("forward past now stops at now") << 7 << QList<int>{1, 5} << 0u << true << false;
}

// Presses the listed buttons on the vertical panel, then checks that the control object, the
// panel's texts and the nine graphs agree on the resulting position.
void tst_PresentationWindows::scrollButtons()
{
    QFETCH(int, scale);
    QFETCH(QList<int>, tags);
    QFETCH(unsigned, index);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    Fixture fixture;
    // The span is stored before the panel is first shown, so the panel and the graphs start with
    // it.
    settings()->setInteger(scale, QStringLiteral("Scale"));
    fixture.windows.showVControlPanel();
    NivoControlPanel *panel = fixture.windows.controlPanel(true);
    QVERIFY(panel);
    QCOMPARE(buttonsOf(panel).forward, false);   // at now
    QCOMPARE(panel->currHistText()->text(), QStringLiteral("Current Conditions"));
    for (const int tag : tags) {
        // Tags are 1-based across both groups while each accessor is 0-based in its own group: tag
        // 3 is back button 2 and tag 4 is forward button 0. The check below confirms the mapping
        // before the click.
        QToolButton *button = tag <= 3 ? panel->backButton(tag - 1) : panel->forwardButton(tag - 4);
        QCOMPARE(button->property("tag").toInt(), tag);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(fixture.windows.graphControl().getScrollIndex(), index);
    QCOMPARE(buttonsOf(panel).back, back);
    QCOMPARE(buttonsOf(panel).forward, forward);
    QCOMPARE(panel->currHistText()->text(), index == 0 ? QStringLiteral("Current Conditions")
                                                       : QStringLiteral("Historical Conditions"));
    // Each slot back is 900 seconds. For index 793 that is 8 days, 6 hours and 15 minutes, so the
    // field should show 1 March 23:45.
    const QDateTime shown =
        QDateTime(QDate(2007, 3, 10), QTime(6, 0)).addSecs(-900 * qint64(index));
    QCOMPARE(panel->dateStringOutlet()->text(), LocalDates::dateTime(shown));
    // Every graph draws at the new position.
    for (int selector = 1; selector <= 9; ++selector)
        QCOMPARE(fixture.windows.graphWindow(DataSelector(selector))->graph().scrollIndex(), index);
}

// Slider positions run from the longest span at 0 to the shortest at 4. A length is the span's
// slot count less one, so 14 days give 14 * 96 - 1 = 1343.
void tst_PresentationWindows::spanOnOnePanelMovesTheOther_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<unsigned>("length");
    QTest::newRow("50 days") << 0 << "50" << 4799u;
    QTest::newRow("14 days") << 2 << "14" << 1343u;
    QTest::newRow("1 day") << 4 << "1" << 95u;
}

// Moves the span on the vertical panel and expects the hidden horizontal one, the stored setting,
// the control object and the nine graphs to follow.
void tst_PresentationWindows::spanOnOnePanelMovesTheOther()
{
    QFETCH(int, slider);
    QFETCH(QString, scale);
    QFETCH(unsigned, length);
    Fixture fixture;
    settings()->setInteger(7, QStringLiteral("Scale"));
    fixture.windows.showHControlPanel();
    fixture.windows.showVControlPanel();
    // Switching layouts cross-fades, so the horizontal panel stays visible for a while. Waiting
    // for it to hide makes sure the slider is moved after the switch is complete.
    QTRY_VERIFY(!fixture.windows.controlPanel(false)->isVisible());
    NivoControlPanel *vertical = fixture.windows.controlPanel(true);
    NivoControlPanel *horizontal = fixture.windows.controlPanel(false);
    // The stored 7 days correspond to slider position 3, which none of the rows uses, so each row
    // is a real change.
    QCOMPARE(horizontal->scaleSliderOut()->value(), 3);
    vertical->scaleSliderOut()->setValue(slider);
    QCOMPARE(horizontal->scaleSliderOut()->value(), slider);
    QCOMPARE(settings()->stringForKey(QStringLiteral("Scale")), scale);
    QCOMPARE(fixture.windows.graphControl().get_display_length(), length);
    for (int selector = 1; selector <= 9; ++selector)
        QCOMPARE(fixture.windows.graphWindow(DataSelector(selector))->graph().displayLength(),
                 length);
}

// One slider position shows up in three scales: 40 on the slider is stored as 0.4 and displayed as
// 4.0. Both panels must show the same, and an open graph must repaint.
void tst_PresentationWindows::smoothingFollowsToBothPanels()
{
    Fixture fixture;
    fixture.windows.showHControlPanel();
    fixture.windows.showVControlPanel();
    NivoControlPanel *vertical = fixture.windows.controlPanel(true);
    NivoControlPanel *horizontal = fixture.windows.controlPanel(false);
    GraphWindow *window = fixture.windows.graphWindow(SelectorTemperature);
    fixture.windows.showGraphTemp();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The count is taken once the window is exposed, so that its first painting is not mistaken
    // for a repaint caused by the slider.
    const int painted = window->paintCount();
    vertical->filterOutlet()->setValue(40);
    QCOMPARE(settings()->floatForKey(QStringLiteral("filter1")), 0.4f);
    QCOMPARE(horizontal->filterOutlet()->value(), 40);
    QCOMPARE(horizontal->filterValueOutlet()->text(), QStringLiteral("4.0"));
    QCOMPARE(vertical->filterValueOutlet()->text(), QStringLiteral("4.0"));
    // A repaint is delivered later by the event loop, so the count is polled, not compared at
    // once.
    QTRY_VERIFY(window->paintCount() > painted);
}

// Unticking the place on one panel has to untick it on the other, store the choice and take its
// line out of the graphs. Box 0 goes with the setting showGraph1.
void tst_PresentationWindows::locationBoxesFollowToBothPanels()
{
    Fixture fixture;
    fixture.windows.showHControlPanel();
    fixture.windows.showVControlPanel();
    NivoControlPanel *vertical = fixture.windows.controlPanel(true);
    NivoControlPanel *horizontal = fixture.windows.controlPanel(false);
    QVERIFY(vertical->showGraph(0)->isChecked());
    QCOMPARE(vertical->showGraph(0)->text(), QStringLiteral("GLASGOW, United Kingdom"));
    QTest::mouseClick(vertical->showGraph(0), Qt::LeftButton);
    QVERIFY(!horizontal->showGraph(0)->isChecked());
    QVERIFY(!settings()->boolForKey(QStringLiteral("showGraph1")));
    NivoGraph &graph = fixture.windows.graphWindow(SelectorTemperature)->graph();
    // Rendering directly brings the graph up to date without a window on the screen. Place 1 was
    // the only one in use, so with it hidden no line remains.
    graph.render(QSize(400, 200));
    QCOMPARE(graph.linesDrawn(), 0);
}

// Sends pointer events straight to each graph's canvas and reads the hover text, which must name
// the slot and the place and must vanish when the pointer leaves.
void tst_PresentationWindows::everyGraphWindowReadsUnderThePointer()
{
    // The expected day and month names are English, so the default locale is fixed before the
    // windows are made.
    QLocale::setDefault(QLocale::c());
    Fixture fixture;
    const QString name = settings()->stringForKey(QStringLiteral("Location1"));
    for (int selector = 1; selector <= 9; ++selector) {
        GraphWindow *window = fixture.windows.graphWindow(DataSelector(selector));
        fixture.windows.showGraph(DataSelector(selector));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QWidget *canvas = window->findChild<QWidget *>(QStringLiteral("graphCanvas"));
        QVERIFY(canvas);
        // The pointer at the right-hand edge: the newest slot, 06:00 on 10 March.
        const QPointF at(canvas->width() - 1, canvas->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The event is handled before this call returns, so the hover text can be read on the next
        // line, wherever the real pointer is.
        QApplication::sendEvent(canvas, &move);
        QVERIFY2(window->hoverText().startsWith(QStringLiteral("Sat 10 Mar 06:00")),
                 qPrintable(window->hoverText()));
        QVERIFY2(window->hoverText().contains(name + QStringLiteral(": ")),
                 qPrintable(window->hoverText()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(canvas, &leave);
        QVERIFY(window->hoverText().isEmpty());
    }
}

// A place's name is outside text: its "&" is not a keyboard shortcut.
void tst_PresentationWindows::ampersandInAPlaceNameIsShown()
{
    Fixture fixture;
    settings()->setObject(QStringLiteral("Braemar & Cairngorm"), QStringLiteral("Location1"));
    fixture.windows.showVControlPanel();
    QCheckBox *box = fixture.windows.controlPanel(true)->showGraph(0);
    // In Qt a single "&" in a button's text marks a shortcut and "&&" stands for a plain one, so
    // the raw text is no guide to what is seen. The accessible name is what the person is told.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
    QVERIFY(read);
    QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Braemar & Cairngorm"));
    QCOMPARE(box->toolTip(), QStringLiteral("Braemar & Cairngorm"));
    QVERIFY(QKeySequence::mnemonic(box->text()).isEmpty());
}

// The shortest span is drawn at the left: Right lengthens it, Home goes to the shortest.
void tst_PresentationWindows::spanSliderKeysFollowItsLook()
{
    Fixture fixture;
    // One day is the slider's highest value, 4, yet it is drawn at the left. The keys below walk
    // from there: Right to 7 days, End to 50, Left back to 28 and Home to 1.
    settings()->setInteger(1, QStringLiteral("Scale"));
    fixture.windows.showVControlPanel();
    QSlider *slider =
        fixture.windows.controlPanel(true)->findChild<QSlider *>(QStringLiteral("scaleSliderOut"));
    QVERIFY(slider);
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(settings()->integerForKey(QStringLiteral("Scale")), 7);
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(settings()->integerForKey(QStringLiteral("Scale")), 50);
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(settings()->integerForKey(QStringLiteral("Scale")), 28);
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(settings()->integerForKey(QStringLiteral("Scale")), 1);
}

// Adds one reading in the next slot and asks for a redraw, then checks that the nine windows paint
// again and that the temperature axis takes in the new value.
void tst_PresentationWindows::redrawAfterACycle()
{
    Fixture fixture;
    for (int selector = 1; selector <= 9; ++selector)
        fixture.windows.showGraph(DataSelector(selector));
    for (int selector = 1; selector <= 9; ++selector)
        QVERIFY(QTest::qWaitForWindowExposed(fixture.windows.graphWindow(DataSelector(selector))));
    // Paint events still waiting are dealt with first, so that the counts taken next do not miss a
    // painting that has nothing to do with the new reading.
    QCoreApplication::processEvents();
    std::array<int, 9> before{};
    for (int selector = 1; selector <= 9; ++selector)
        before[size_t(selector - 1)] =
            fixture.windows.graphWindow(DataSelector(selector))->paintCount();
    // A new reading comes in; the cycle then asks every view to redraw.
    fixture.profile.setNow(DataStoreTestProfile::local(2007, 3, 10, 6, 15, 30));
    // The clock was moved on by one slot first, to just past 06:15. The reading's 30 degrees lie
    // well above the 5 to 13 of the fixture, so the axis can reach 30 only if this reading is
    // drawn.
    fixture.manager.insert(
        measuredReading(30, 20, 28, 60, 1020, 10, 180, 0, QStringLiteral("Sunny")), {}, false);
    fixture.windows.force_redraw();
    for (int selector = 1; selector <= 9; ++selector) {
        GraphWindow *window = fixture.windows.graphWindow(DataSelector(selector));
        QTRY_VERIFY(window->paintCount() > before[size_t(selector - 1)]);
    }
    // The temperature graph now reaches up to the new reading.
    NivoGraph &graph = fixture.windows.graphWindow(SelectorTemperature)->graph();
    graph.render(QSize(400, 200));
    QVERIFY(graph.axisRange(false).hi >= 30);
}

// The open or closed state is kept in one setting per window: reopenWindows follows it, closing a
// window clears it and showing a graph sets it.
void tst_PresentationWindows::closedGraphWindowStaysClosed()
{
    Fixture fixture;
    settings()->setBool(false, QStringLiteral("DewGraphWinOpen"));
    fixture.windows.reopenWindows();
    GraphWindow *temperature = fixture.windows.graphWindow(SelectorTemperature);
    QVERIFY(temperature->isVisible());
    QVERIFY(!fixture.windows.graphWindow(SelectorDewpoint)->isVisible());
    QVERIFY(!fixture.windows.graphWindow(SelectorWindchill)->isVisible());   // no key: closed
    QVERIFY(fixture.windows.controlPanel(true)->isVisible());
    temperature->close();
    // The state is stored as the text "NO", which boolForKey also reads, so the stored form is
    // checked here and the boolean reading below.
    QCOMPARE(settings()->stringForKey(QStringLiteral("TempGraphWinOpen")), QStringLiteral("NO"));
    fixture.windows.showGraphDew();
    QVERIFY(settings()->boolForKey(QStringLiteral("DewGraphWinOpen")));
    // Closing the panel is remembered too.
    fixture.windows.controlPanel(true)->close();
    QVERIFY(!settings()->boolForKey(QStringLiteral("controllerWinOpen")));
}

// On a first run every window lies inside the screen's free area with its title bar, and the
// log window has a place of its own, under no graph open on a first run.
void tst_PresentationWindows::firstRunFitsTheScreen()
{
    Fixture fixture;
    fixture.windows.reopenWindows();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A frame is the area inside the window's border, so the border and title bar are added before
    // it is compared with the free area.
    const auto inside = [&area](const QRect &frame) {
        return area.contains(frame.marginsAdded(WindowFrames::decoration));
    };
    // A panel is no smaller than its controls: its title bar and width at least on the screen,
    // all of it where the screen has the height they need (1366x768 has).
    const auto titleBarInside = [&area](const QRect &frame) {
        return area.contains(QRect(frame.left(), frame.top(), frame.width(), 1)
                                 .marginsAdded(WindowFrames::decoration));
    };
    const QRect log = PresentationWindows::firstRunLogFrame();
    QVERIFY(inside(log));
    NivoControlPanel *panel = fixture.windows.controlPanel(true);
    QVERIFY(panel && panel->isVisible());
    const QRect panelFrame = panel->geometry();
    QVERIFY2(titleBarInside(panelFrame), qPrintable(WindowPositions::frameString(panelFrame)));
    // The whole panel is required to fit only when the free height is at least its minimum height
    // plus 40 pixels. On a lower screen the title bar check above is all that is asked.
    if (area.height() >= panel->minimumSizeHint().height() + 40)
        QVERIFY2(inside(panelFrame), qPrintable(WindowPositions::frameString(panelFrame)));
    for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector) {
        GraphWindow *window = fixture.windows.graphWindow(DataSelector(selector));
        QVERIFY2(inside(window->frame()), qPrintable(window->windowTitle()));
        // No graph may lie under the panel, even one that is closed now, since it can be opened
        // later. The log window is held only against graphs that are visible.
        QVERIFY(!window->frame().intersects(panelFrame));
        if (window->isVisible())
            QVERIFY2(!window->frame().intersects(log), qPrintable(window->windowTitle()));
    }
    fixture.windows.showHControlPanel();
    QVERIFY(titleBarInside(fixture.windows.controlPanel(false)->geometry()));
}

// The three saved frames go wrong in different ways: wholly outside, too high by 20 pixels, and
// too large, where moving the frame is not enough and it has to shrink.
void tst_PresentationWindows::savedFrameComesBackOnScreen_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::newRow("on a screen no longer there") << QRect(3000, 1800, 500, 300);
    QTest::newRow("title bar above the top edge") << QRect(40, -20, 500, 300);
    QTest::newRow("bigger than the screen") << QRect(-100, 0, 5000, 4000);
}

// Stores an unusable frame for a panel and a graph, then opens both and checks where they land.
void tst_PresentationWindows::savedFrameComesBackOnScreen()
{
    QFETCH(QRect, saved);
    Fixture fixture;
    settings()->setObject(WindowPositions::frameString(saved),
                          QStringLiteral("windowFrames/vControllerWin"));
    settings()->setObject(WindowPositions::frameString(saved),
                          QStringLiteral("windowFrames/tempWinPos"));
    // A second windows object is made after the frames are stored, so it starts from them. It
    // shares the fixture's manager and, being declared later, is destroyed before it.
    PresentationWindows windows([&fixture](int k) { return k == 0 ? &fixture.manager : nullptr; });
    windows.showVControlPanel();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect graph = windows.graphWindow(SelectorTemperature)->frame();
    QVERIFY2(area.contains(graph.marginsAdded(WindowFrames::decoration)),
             qPrintable(WindowPositions::frameString(graph)));
    // The panel is no smaller than its controls: its title bar at least is on the screen.
    const QRect panel = windows.controlPanel(true)->geometry();
    // One pixel row at the panel's top edge, with the window border added around it, stands for
    // the title bar across the panel's full width.
    QVERIFY2(area.contains(QRect(panel.left(), panel.top(), panel.width(), 1)
                               .marginsAdded(WindowFrames::decoration)),
             qPrintable(WindowPositions::frameString(panel)));
}

// The last column tells whether the restore should bring back the moved frame. Saving to set 2 and
// restoring set 3 gives the first-run frame, and tag 7 neither saves nor restores anything.
void tst_PresentationWindows::positionSets_data()
{
    QTest::addColumn<int>("saveTag");
    QTest::addColumn<int>("restoreTag");
    QTest::addColumn<bool>("moved");
    QTest::newRow("set 2 saved and restored") << 2 << 2 << true;
    QTest::newRow("set 5 saved and restored") << 5 << 5 << true;
    QTest::newRow("a set saved as on first run") << 2 << 3 << false;
    QTest::newRow("no such set") << 7 << 7 << false;
}

// Saves a moved window in one set, puts it back, restores a set and looks at where the window ends
// up; then the default positions must undo a second move.
void tst_PresentationWindows::positionSets()
{
    QFETCH(int, saveTag);
    QFETCH(int, restoreTag);
    QFETCH(bool, moved);
    Fixture fixture;
    fixture.windows.reopenWindows();   // first run: the factory set and the five sets
    GraphWindow *window = fixture.windows.graphWindow(SelectorPressure);
    const QRect first = window->frame();
    // Tag 0 is the factory set and 1 to 5 are the person's own. After a first run all six hold the
    // same frame, which is why an untouched set restores to it.
    for (int tag = 0; tag <= 5; ++tag)
        QCOMPARE(WindowPositions::readSet(tag).value(SelectorPressure), first);
    QCOMPARE(settings()->stringForKey(QStringLiteral("factoryWindowPositions/pressureWinPos")),
             WindowPositions::frameString(first));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect elsewhere(area.x() + 90, area.y() + 120, 300, 160);
    // If the two frames were equal, a restore that did nothing could not be told from one that
    // worked.
    QVERIFY(elsewhere != first);
    window->setFrame(elsewhere);
    fixture.windows.saveWindowPositions(saveTag);
    // Back to the first frame before restoring, so that the moved frame can only come from the
    // saved set.
    window->setFrame(first);
    fixture.windows.restoreWindowPositions(restoreTag);
    QCOMPARE(window->frame(), moved ? elsewhere : first);
    // Moved away once more, so the default restore has something to undo.
    window->setFrame(elsewhere);
    fixture.windows.restoreDefaultWindowPositions();
    QCOMPARE(window->frame(), first);
}

// Follows a switch from the vertical to the horizontal layout through its signals, then checks the
// end state and what is stored.
void tst_PresentationWindows::switchingLayoutsCrossFades()
{
    Fixture fixture;
    fixture.windows.showVControlPanel();
    // The spies are attached after the first panel is up, so they record the switch alone.
    QSignalSpy steps(&fixture.windows, &PresentationWindows::fadeStep);
    QSignalSpy finished(&fixture.windows, &PresentationWindows::fadeFinished);
    fixture.windows.showHControlPanel();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(steps.size(), 49);
    // The 49 steps run from 0 to 0.96 in steps of 0.02. qFuzzyCompare works relative to the size
    // of its values and is no use near zero, so 1 is added to both sides for the sake of the first
    // step.
    for (int k = 0; k < 49; ++k)
        QVERIFY(qFuzzyCompare(1.0 + steps[k].at(0).toDouble(), 1.0 + 0.02 * k));
    QVERIFY(fixture.windows.controlPanel(false)->isVisible());
    QVERIFY(!fixture.windows.controlPanel(true)->isVisible());
    // The last step carries 0.96, not 1, so full opacity at the end has to be checked by itself.
    QCOMPARE(fixture.windows.controlPanel(false)->windowOpacity(), 1.0);
    QCOMPARE(settings()->stringForKey(QStringLiteral("VControlPanel")), QStringLiteral("0"));
    // The switch is not the person closing the panel: it reopens at the next start.
    QVERIFY(settings()->boolForKey(QStringLiteral("controllerWinOpen")));
}

// Asking for the layout already shown must start no fade and must not create the other panel,
// which is null until it is first shown.
void tst_PresentationWindows::showingTheVisibleLayoutDoesNothing()
{
    Fixture fixture;
    fixture.windows.showVControlPanel();
    QSignalSpy steps(&fixture.windows, &PresentationWindows::fadeStep);
    fixture.windows.showVControlPanel();
    // A fade would report its steps from the event loop, so it gets 100 ms to show itself before
    // the count is taken.
    QTest::qWait(100);
    QCOMPARE(steps.size(), 0);
    QVERIFY(!fixture.windows.controlPanel(false));
}

// Return in the date field scrolls the graphs to the typed time and rewrites the field in its own
// format, without the dashes and the leading zero.
void tst_PresentationWindows::typedDateScrollsTheGraphs()
{
    Fixture fixture;
    fixture.windows.showVControlPanel();
    NivoControlPanel *panel = fixture.windows.controlPanel(true);
    panel->dateStringOutlet()->setText(QStringLiteral("09-Mar-2007 18:00"));
    QTest::keyClick(panel->dateStringOutlet(), Qt::Key_Return);
    // From 9 March 18:00 to 10 March 06:00 is twelve hours, four slots each, so the index is 48.
    QCOMPARE(fixture.windows.graphControl().getScrollIndex(), 48u);
    QVERIFY(buttonsOf(panel).forward);
    QCOMPARE(panel->dateStringOutlet()->text(), QStringLiteral("9 Mar 2007 18:00"));
    QCOMPARE(panel->currHistText()->text(), QStringLiteral("Historical Conditions"));
    // The form the field shows is read back as well.
    panel->dateStringOutlet()->setText(QStringLiteral("10 Mar 2007 06:00"));
    QTest::keyClick(panel->dateStringOutlet(), Qt::Key_Return);
    QCOMPARE(fixture.windows.graphControl().getScrollIndex(), 0u);
    // Scrolls away from now first; at index 0, leaving the position alone would look the same as
    // jumping back to now.
    panel->dateStringOutlet()->setText(QStringLiteral("09-Mar-2007 18:00"));
    QTest::keyClick(panel->dateStringOutlet(), Qt::Key_Return);
    // What cannot be read leaves the position alone and shows the date again.
    panel->dateStringOutlet()->setText(QStringLiteral("the day after the storm"));
    QTest::keyClick(panel->dateStringOutlet(), Qt::Key_Return);
    QCOMPARE(fixture.windows.graphControl().getScrollIndex(), 48u);
    QCOMPARE(panel->dateStringOutlet()->text(), QStringLiteral("9 Mar 2007 18:00"));
}

// A status text reaches the panel already there and is also given to one created later.
void tst_PresentationWindows::statusTextOnBothPanels()
{
    Fixture fixture;
    fixture.windows.showVControlPanel();
    fixture.windows.setStatusBarText(QStringLiteral("Generating web pages."));
    fixture.windows.showHControlPanel();   // made after the text was set
    QCOMPARE(fixture.windows.controlPanel(true)->buildText()->text(),
             QStringLiteral("Generating web pages."));
    QCOMPARE(fixture.windows.controlPanel(false)->buildText()->text(),
             QStringLiteral("Generating web pages."));
}

// Pages come in a fixed order that follows neither the order of ticking nor the selector numbers:
// with all nine ticked, selector 9 is fourth, ahead of 4.
void tst_PresentationWindows::printsOneLandscapePagePerTickedGraph_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QList<int>>("printed");
    QTest::newRow("three graphs, temperature first")
        << QList<int>{SelectorWindspeed, SelectorPressure, SelectorTemperature}
        << QList<int>{SelectorTemperature, SelectorPressure, SelectorWindspeed};
    QTest::newRow("all nine") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}
                              << QList<int>{1, 2, 3, 9, 4, 7, 8, 5, 6};
    QTest::newRow("one graph") << QList<int>{1} << QList<int>{1};
    QTest::newRow("nothing ticked") << QList<int>{} << QList<int>{};
}

// Ticks graphs in the dialog, prints them to a PDF and reads the raw file to count the pages,
// check their orientation and decode the title.
void tst_PresentationWindows::printsOneLandscapePagePerTickedGraph()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QList<int>, printed);
    Fixture fixture;
    fixture.windows.print();
    PrintSelectionDialog *dialog = fixture.windows.printDialog();
    QVERIFY(dialog && dialog->isVisible());
    // Every graph there is a window for is offered.
    for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector) {
        QVERIFY(dialog->checkBox(DataSelector(selector)));
        dialog->checkBox(DataSelector(selector))->setChecked(ticked.contains(selector));
    }
    const QList<DataSelector> selectors = dialog->selectedGraphs();
    QCOMPARE(QList<int>(selectors.begin(), selectors.end()), printed);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("graphs.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QVERIFY(fixture.windows.printGraphs(&printer, selectors));
    // With nothing ticked, printing still reports success but leaves no file, so there is nothing
    // more to read.
    if (printed.isEmpty()) {
        QVERIFY(!QFile::exists(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Latin-1 turns each byte into the character of the same number, so the patterns can search
    // the binary file and the title's bytes can be recovered unchanged.
    const QString pdf = QString::fromLatin1(file.readAll());
    // The look-ahead keeps out "/Pages", the node that groups the pages and would otherwise add to
    // the count.
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s])"));
    QCOMPARE(int(pdf.count(page)), int(printed.size()));
    const QRegularExpression media(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([\\d.]+)\\s+([\\d.]+)\\s*\\]"));
    // A page box is given as width, then height, so landscape means the first number is the
    // larger. At least one box must be found, or the loop would pass without checking anything.
    auto boxes = media.globalMatch(pdf);
    int seen = 0;
    while (boxes.hasNext()) {
        const QRegularExpressionMatch box = boxes.next();
        QVERIFY2(box.captured(1).toDouble() > box.captured(2).toDouble(),
                 qPrintable(box.captured(0)));
        ++seen;
    }
    QVERIFY(seen >= 1);
    // The document is named: a PDF viewer and a print queue show it.
    // A PDF text string: "(", a UTF-16BE byte-order mark, the text, with "\\" escapes, ")".
    const qsizetype at = pdf.indexOf(QStringLiteral("/Title (\u00fe\u00ff"));
    QVERIFY2(at >= 0, "no /Title");
    QByteArray utf16;
    // The text starts 10 characters on: 8 for "/Title (" and 2 for the byte-order mark. A
    // backslash is skipped and the character after it taken as it is, so an escaped ")" does not
    // end the title.
    for (qsizetype k = at + 10; k < pdf.size() && pdf[k] != u')'; ++k) {
        if (pdf[k] == u'\\')
            ++k;
        utf16.append(char(pdf[k].unicode()));
    }
    QString name;
    // Joins the bytes in pairs, high byte first: 0x00 and 0xB0 become the degree sign. A single
    // graph gives the document its own name, several give it a common one.
    for (qsizetype k = 0; k + 1 < utf16.size(); k += 2)
        name.append(QChar(char16_t((uchar(utf16[k]) << 8) | uchar(utf16[k + 1]))));
    QCOMPARE(name, printed.size() == 1 ? QStringLiteral("Nivostat: Temperature (\u00b0C)")
                                       : QStringLiteral("Nivostat graphs"));
}

// Draws one page into an image and measures how much of its height the graph's frame takes up,
// from the rows that are not white near both edges.
void tst_PresentationWindows::printedGraphFillsThePage()
{
    // Drawn on a picture of an A4 landscape page's printable area, in points at 2 pixels each.
    Fixture fixture;
    settings()->setObject(QStringLiteral("Glasgow"), QStringLiteral("Location1"));
    const QSizeF page(812, 565);
    QImage image((page * 2).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read. Its scale of 2 matches the
        // image, which is 1624 by 1130 pixels for a page of 812 by 565 points.
        QPainter painter(&image);
        painter.scale(2, 2);
        GraphPrinter::drawPage(&painter, page, SelectorTemperature, &fixture.windows.samples(),
                               nullptr, QDateTime(QDate(2007, 3, 10), QTime(7, 0)));
    }
    // Rows the graph's frame crosses on both sides.
    int covered = 0;
    int firstCovered = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Looks one pixel in from each edge. Both ends must be coloured, so a row with something
        // on one side only does not count.
        const QRgb left = image.pixel(1, y);
        const QRgb right = image.pixel(image.width() - 2, y);
        if (left != qRgb(255, 255, 255) && right != qRgb(255, 255, 255)) {
            ++covered;
            if (firstCovered < 0)
                firstCovered = y;
        }
    }
    // More than 85 percent of the 1130 rows, that is over 960, must be crossed by the frame. The
    // first of them is checked next in pixels: between 40 and 120 means 20 to 60 points from the
    // top.
    QVERIFY2(covered > image.height() * 85 / 100, qPrintable(QString::number(covered)));
    // Under a heading of its own, above the legend.
    QVERIFY2(firstCovered > 40 && firstCovered < 120, qPrintable(QString::number(firstCovered)));
}

QTEST_MAIN(tst_PresentationWindows)
#include "tst_PresentationWindows.moc"
