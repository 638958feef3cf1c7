/*
 * Runs the whole program start-up and looks at the graph windows, the control panel, the Current
 * Conditions window and the floating window that result. Settings written before the host is built
 * decide what opens; the controller then passes status text and redraws through the host to
 * PresentationWindows. The last test checks that a profile without readings is shown as such in
 * each of these places. NivoQuit() ends each test while the host still exists.
 */
#include "ControllerStartUp.h"
#include "TestProfile.h"
#include "core/NivoController.h"
#include "core/ui/WidgetUiHost.h"
#include "presentation/ui/ConditionsWindow.h"
#include "presentation/ui/FloaterWindow.h"
#include "presentation/ui/GraphWindow.h"
#include "presentation/ui/KeyView.h"
#include "presentation/ui/NivoControlPanel.h"
#include "presentation/ui/PresentationWindows.h"
#include "presentation/ui/floaterView.h"
#include "settings/SettingsStore.h"

#include <QLabel>
#include <QMenuBar>
#include <QTest>

// The graph windows in a run of the program: reopened at start-up, told of the status text and
// redrawn when the controller asks.
class tst_WidgetUiHostGraphs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpReopensTheGraphWindows();
    void statusTextAndRedrawReachTheWindows();
    void freshProfileShowsNoInventedValue();
};

void tst_WidgetUiHostGraphs::startUpReopensTheGraphWindows()
{
    TestProfile profile;
    // Written before start-up, which reads it when it decides which graphs to reopen. The wind
    // chill graph stays closed without any setting from the test.
    SettingsStore::sharedInstance()->setBool(false, QStringLiteral("RHGraphWinOpen"));
    WidgetUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    PresentationWindows *graphs = ui.presentationWindows();
    QVERIFY(graphs->graphWindow(SelectorTemperature)->isVisible());
    QVERIFY(graphs->graphWindow(SelectorPressure)->isVisible());
    QVERIFY(!graphs->graphWindow(SelectorRH)->isVisible());
    QVERIFY(!graphs->graphWindow(SelectorWindchill)->isVisible());
    QVERIFY(graphs->controlPanel(true) && graphs->controlPanel(true)->isVisible());
    // Every window has the application's menu bar; the panel shows the key.
    for (QWidget *window : {static_cast<QWidget *>(graphs->graphWindow(SelectorTemperature)),
                            static_cast<QWidget *>(graphs->controlPanel(true))}) {
        QMenuBar *bar = window->findChild<QMenuBar *>();
        QVERIFY2(bar, qPrintable(window->objectName()));
        QCOMPARE(bar->actions().first()->text(), QStringLiteral("&File"));
    }
    KeyView *key = graphs->controlPanel(true)->findChild<KeyView *>();
    QVERIFY(key);
    // The key may become visible only after further events, so the check is repeated for a while.
    QTRY_VERIFY(key->isVisible());
    QVERIFY(key->isStacked());
    QCOMPARE(key->blocks().size(), 3);
    // The first run's layout is kept.
    QVERIFY(SettingsStore::sharedInstance()
                ->objectForKey(QStringLiteral("factoryWindowPositions/tempWinPos"))
                .isValid());
    controller.NivoQuit();
}

void tst_WidgetUiHostGraphs::statusTextAndRedrawReachTheWindows()
{
    TestProfile profile;
    WidgetUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    PresentationWindows *graphs = ui.presentationWindows();
    controller.setStatusBarText(QStringLiteral("Uploading web pages."));
    // Read straight after the call, so the text has to arrive without the event loop running.
    QCOMPARE(graphs->controlPanel(true)->buildText()->text(),
             QStringLiteral("Uploading web pages."));
    GraphWindow *window = graphs->graphWindow(SelectorTemperature);
    // An unexposed window is not painted. Waiting here and running the pending events keeps the
    // first paint from being taken for the forced one.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    const int painted = window->paintCount();
    controller.force_redraw();
    // Painting happens later, from the event loop, so the test waits for the count to rise and
    // does not ask for an exact number.
    QTRY_VERIFY(window->paintCount() > painted);
    controller.NivoQuit();
}

// Before the first reading nothing shows the store's placeholders as weather: the panel, the
// Current Conditions window and the floating window say so, and the graphs draw no line.
void tst_WidgetUiHostGraphs::freshProfileShowsNoInventedValue()
{
    TestProfile profile;
    // Chooses the first place for the floating window; with 0 it would have no place to show.
    SettingsStore::sharedInstance()->setInteger(1, QStringLiteral("floaterLocation"));
    WidgetUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    PresentationWindows *graphs = ui.presentationWindows();
    // A failed check inside the lambda leaves only the lambda: the failure is recorded and the
    // test goes on to the next window.
    const auto noValues = [](const QList<KeyBlock> &blocks) {
        QCOMPARE(blocks.size(), 3);
        for (const KeyBlock &block : blocks) {
            // There are always three blocks, but those not in use make no claim about a reading
            // and are passed over.
            if (!block.inUse)
                continue;
            QVERIFY(block.noReading);
            QCOMPARE(block.lines, QStringList{QStringLiteral("No reading yet")});
        }
    };
    KeyView *panelKey = graphs->controlPanel(true)->findChild<KeyView *>();
    QVERIFY(panelKey);
    noValues(panelKey->blocks());
    // Shown first, so that its key is filled before the blocks are read.
    ui.showCC();
    noValues(ui.conditionsWindow()->keyView()->blocks());
    ui.showFloater();
    const FloaterPainter::Content floater = ui.floaterWindow()->view()->shownContent();
    QVERIFY(floater.noReading);
    QCOMPARE(floater.temperature, QStringLiteral("No reading yet"));
    QCOMPARE(floater.pictureName, QStringLiteral("na.jpg"));

    for (const DataSelector selector : {SelectorTemperature, SelectorPressure, SelectorWindspeed}) {
        NivoGraph &graph = graphs->graphWindow(selector)->graph();
        // Drawn directly at a fixed size, so the result does not depend on whether the graph's
        // window is open. The lines and texts read below come from this drawing.
        graph.render(QSize(480, 220));
        // A line may be listed as long as it holds no points.
        for (const auto &line : graph.plottedLines())
            QVERIFY(line.empty());
        QStringList texts;
        for (const NivoGraph::DrawnText &text : graph.drawnTexts())
            texts << text.text;
        QVERIFY2(texts.contains(QStringLiteral("No readings in this period")),
                 qPrintable(texts.join(u'|')));
        // Axes the right way up, in a usual stretch of the quantity.
        const GraphRules::AxisRange range = graph.axisRange(false);
        // Even with no data the axis needs some height: equal ends would leave nothing to scale
        // by.
        QVERIFY(range.lo < range.hi);
        QVERIFY(range.hi - range.lo <= 100);
    }
    controller.NivoQuit();
}

QTEST_MAIN(tst_WidgetUiHostGraphs)
#include "tst_WidgetUiHostGraphs.moc"
