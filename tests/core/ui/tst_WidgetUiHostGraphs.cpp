#include "ControllerStartUp.h"
#include "TestProfile.h"
#include "core/NivoController.h"
#include "core/ui/WidgetUiHost.h"
#include "presentation/ui/GraphWindow.h"
#include "presentation/ui/KeyView.h"
#include "presentation/ui/NivoControlPanel.h"
#include "presentation/ui/PresentationWindows.h"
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
};

void tst_WidgetUiHostGraphs::startUpReopensTheGraphWindows()
{
    TestProfile profile;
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
    QCOMPARE(graphs->controlPanel(true)->buildText()->text(),
             QStringLiteral("Uploading web pages."));
    GraphWindow *window = graphs->graphWindow(SelectorTemperature);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
    const int painted = window->paintCount();
    controller.force_redraw();
    QTRY_VERIFY(window->paintCount() > painted);
    controller.NivoQuit();
}

QTEST_MAIN(tst_WidgetUiHostGraphs)
#include "tst_WidgetUiHostGraphs.moc"
