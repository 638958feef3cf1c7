/*
 * Starts the program on a fresh profile and uses its windows as a person would: through menu
 * actions, shortcuts, mouse events and the tray. start() builds the host and then the controller,
 * and the tests reach windows through the host or by searching the top-level widgets. URLs the
 * program opens are caught by openUrl() and kept in a list, so no outside viewer is started. Tests
 * that need special settings or a fake camera prepare them after init() but before start().
 */
#include "ControllerStartUp.h"
#include "FakeCameraGrabber.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "core/NivoController.h"
#include "core/ui/ApplicationIcon.h"
#include "core/ui/DBManagement.h"
#include "core/ui/LogWindow.h"
#include "core/ui/NivoActions.h"
#include "core/ui/WidgetUiHost.h"
#include "core/ui/preferences/PreferencesWindow.h"
#include "presentation/ui/ConditionsWindow.h"
#include "presentation/ui/FloaterWindow.h"
#include "presentation/ui/PresentationWindows.h"
#include "presentation/ui/floaterView.h"
#include "reports/ui/DataExport.h"
#include "reports/ui/JournalWindow.h"
#include "reports/ui/QueryDialog.h"
#include "reports/ui/StatsWindow.h"
#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The program's windows as a person meets them: the same menus everywhere, the desktop's
// shortcuts, the tray's tool tip, the floating window and the documents of the Help menu.
class tst_Windows final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void everyWindowShowsTheSameMenus();
    void standardShortcuts_data();
    void standardShortcuts();
    void shortcutClosesTheActiveWindow();
    void commandsWithoutTheirWindowWaitDisabled();
    void accessKeysDifferWithinEachMenu();
    void accessKeysDifferWithinEachHistoryWindow();
    void historyWindowsOpenBesideThePanel();
    void eachWindowIsTitledAsItsMenuItem_data();
    void eachWindowIsTitledAsItsMenuItem();
    void imageViewerFromTheMenu();
    void liveVideoFromTheMenu();
    void quitFromTheMenu();
    void trayToolTipFollowsRedraws();
    void weatherIconUntilQuit();
    void floaterKeptBelowTheTopEdge_data();
    void floaterKeptBelowTheTopEdge();
    void floaterDraggedByItsBody();
    void floaterOpensAtStartUp();
    void helpMenuOpensTheDocuments_data();
    void helpMenuOpensTheDocuments();
    void missingDocumentIsLogged();

public Q_SLOTS:
    // QDesktopServices calls this by name through the meta-object, so it has to stay a slot with a
    // single QUrl argument.
    void openUrl(const QUrl &url) { opened.append(url); }

private:
    // Kept apart from init() so that a test can change settings or install a fake before the
    // program starts.
    void start();

    // The order matters: members are destroyed from the last to the first, so the controller goes
    // before the host it points to, and the profile goes last.
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<WidgetUiHost> ui;
    std::unique_ptr<NivoController> controller;
    // What openUrl() received during the current test, in order.
    QList<QUrl> opened;
};

namespace {
// Walks submenus recursively and gathers the commands at the ends. An item that opens a submenu
// and a separator are left out, and the set counts a command once even if several menus hold it.
QSet<QAction *> actionsOf(const QWidget *menuOwner)
{
    QSet<QAction *> found;
    for (QAction *action : menuOwner->actions()) {
        if (action->menu())
            found.unite(actionsOf(action->menu()));
        else if (!action->isSeparator())
            found.insert(action);
    }
    return found;
}

QSet<QAction *> menuBarActions(const QWidget *window)
{
    const QMenuBar *bar = window->findChild<QMenuBar *>();
    // A window without a menu bar gives an empty set, which then fails the comparison in the test
    // instead of crashing.
    return bar ? actionsOf(bar) : QSet<QAction *>();
}
}   // namespace

void tst_Windows::init()
{
    profile = std::make_unique<TestProfile>();
    // One test object serves all the tests, so URLs from the previous one would otherwise still be
    // here.
    opened.clear();
    // In place before start(), so a document or mail address opened at any point of the test ends
    // up in the list.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
}

void tst_Windows::cleanup()
{
    // The handlers are global and point to this object, so they are removed before the program is
    // taken down.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    controller.reset();
    ui.reset();
    profile.reset();
}

void tst_Windows::start()
{
    ui = std::make_unique<WidgetUiHost>();
    controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
}

void tst_Windows::everyWindowShowsTheSameMenus()
{
    start();
    const QList<QAction *> all = ui->actions()->all();
    const QSet<QAction *> every(all.begin(), all.end());
    // The set drops duplicates, so matching ActionCount shows that the list has neither gaps nor
    // repeats.
    QCOMPARE(every.size(), int(NivoActions::ActionCount));
    const QList<QWidget *> windows = {ui->logWindow(), ui->conditionsWindow()};
    // Compares the action objects, not their texts: a lookalike copy in one window would fail.
    for (QWidget *window : windows)
        QCOMPARE(menuBarActions(window), every);
    // Two windows, one set of objects: a change to an action shows in every menu bar.
    QVERIFY(ui->logWindow()->findChild<QMenuBar *>() !=
            ui->conditionsWindow()->findChild<QMenuBar *>());

    // With Qt::ActionsContextMenu Qt builds the context menu from the widget's own actions, so
    // this list is what a right click offers.
    const QList<QAction *> context = ui->floaterWindow()->actions();
    QVERIFY(!context.isEmpty());
    for (QAction *action : context)
        QVERIFY(every.contains(action));
    QCOMPARE(ui->floaterWindow()->contextMenuPolicy(), Qt::ActionsContextMenu);

    // The tray's menu must hold exactly these four commands, so one more fails as surely as one
    // less.
    const QSet<QAction *> tray = actionsOf(ui->applicationIcon()->tray()->contextMenu());
    const QSet<QAction *> trayWanted = {ui->actions()->action(NivoActions::UpdateNow),
                                        ui->actions()->action(NivoActions::ShowAllWindows),
                                        ui->actions()->action(NivoActions::Preferences),
                                        ui->actions()->action(NivoActions::Quit)};
    QCOMPARE(tray, trayWanted);
}

void tst_Windows::standardShortcuts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("desktopHasOne");
    // Where the desktop follows the Windows rules (as the offscreen one does) there is no
    // quit key; X11, GNOME and KDE have Ctrl+Q.
    QTest::newRow("quit") << int(NivoActions::Quit) << int(QKeySequence::Quit) << false;
    QTest::newRow("close") << int(NivoActions::CloseWindow) << int(QKeySequence::Close) << true;
    QTest::newRow("print") << int(NivoActions::Print) << int(QKeySequence::Print) << true;
    QTest::newRow("preferences") << int(NivoActions::Preferences) << int(QKeySequence::Preferences)
                                 << false;
    QTest::newRow("update now") << int(NivoActions::UpdateNow) << int(QKeySequence::Refresh)
                                << true;
    QTest::newRow("manual") << int(NivoActions::DisplayManual) << int(QKeySequence::HelpContents)
                            << true;
}

void tst_Windows::standardShortcuts()
{
    QFETCH(int, id);
    QFETCH(int, key);
    QFETCH(bool, desktopHasOne);
    // The actions can be made without a host or a window, so this test needs no start-up.
    NivoActions actions;
    // The expected keys are asked of Qt for the running desktop, so nothing here is tied to one
    // platform.
    const QList<QKeySequence> standard = QKeySequence::keyBindings(QKeySequence::StandardKey(key));
    QCOMPARE(actions.action(NivoActions::Id(id))->shortcuts(), standard);
    // Two empty lists are equal too. Where a key is known to exist, this keeps the comparison
    // above from passing on nothing.
    if (desktopHasOne)
        QVERIFY(!standard.isEmpty());
    // No other command takes the same keys.
    for (QAction *other : actions.all()) {
        if (other == actions.action(NivoActions::Id(id)))
            continue;
        // For a command without a standard key the list is empty and the loop has nothing to
        // compare.
        for (const QKeySequence &sequence : standard)
            QVERIFY2(!other->shortcuts().contains(sequence), qPrintable(other->objectName()));
    }
}

void tst_Windows::shortcutClosesTheActiveWindow()
{
    start();
    ui->showCC();
    QWidget *window = ui->conditionsWindow();
    // The command acts on the active window, so the key must not be sent before the window has
    // become active.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // A command may have several bindings; the first is enough here.
    const QKeySequence close = QKeySequence::keyBindings(QKeySequence::Close).value(0);
    QTest::keySequence(window, close);
    QTRY_VERIFY(!window->isVisible());
    // The log window was open too and has to stay: the shortcut closes one window, not all.
    QVERIFY(ui->logWindow()->isVisible());
}

void tst_Windows::commandsWithoutTheirWindowWaitDisabled()
{
    start();
    NivoActions *actions = ui->actions();
    for (NivoActions::Id id :
         {NivoActions::UpdateNow, NivoActions::Quit, NivoActions::CloseWindow, NivoActions::ShowLog,
          NivoActions::ShowCC, NivoActions::ShowFloater, NivoActions::ShowAllWindows,
          NivoActions::DisplayManual, NivoActions::DisplayLicense, NivoActions::Preferences,
          NivoActions::ShowStats, NivoActions::ShowQuery, NivoActions::ShowJournal,
          NivoActions::ShowExport})
        QVERIFY2(actions->action(id)->isEnabled(), qPrintable(actions->action(id)->objectName()));
    // The number belongs to the id and is read through the static tag(); the next two lines read
    // such numbers from the action's data, where a handler can find them.
    QCOMPARE(NivoActions::tag(NivoActions::ScrollToOldest), 3);
    QCOMPARE(actions->action(NivoActions::ScrollToNow)->data().toInt(), 6);
    QCOMPARE(actions->action(NivoActions::RestoreWindowPositions5)->data().toInt(), 5);

    // What connects a command makes it available.
    int shown = 0;
    // The counter shows that a hooked function runs exactly once per trigger.
    actions->hook(NivoActions::ShowStats, this, [&shown] { ++shown; });
    QVERIFY(actions->action(NivoActions::ShowStats)->isEnabled());
    actions->action(NivoActions::ShowStats)->trigger();
    QCOMPARE(shown, 1);
}

void tst_Windows::eachWindowIsTitledAsItsMenuItem_data()
{
    QTest::addColumn<int>("id");
    // The rows carry the actions' object names, so a failure says which command it was. The
    // NivoActions made for each row lives just long enough to give that name.
    for (const NivoActions::Id id : {NivoActions::ShowLog,
                                     NivoActions::ShowCC,
                                     NivoActions::ShowFloater,
                                     NivoActions::ShowImageViewer,
                                     NivoActions::ShowStats,
                                     NivoActions::ShowQuery,
                                     NivoActions::ShowJournal,
                                     NivoActions::ShowExport,
                                     NivoActions::ShowVControlPanel,
                                     NivoActions::ShowHControlPanel,
                                     NivoActions::ShowGraphTemp,
                                     NivoActions::ShowGraphDew,
                                     NivoActions::ShowGraphWindchill,
                                     NivoActions::ShowGraphPressure,
                                     NivoActions::ShowGraphWindspeed,
                                     NivoActions::ShowGraphWinddirection,
                                     NivoActions::ShowGraphPrecipitation,
                                     NivoActions::ShowGraphCPrecipitation,
                                     NivoActions::ShowGraphRH,
                                     NivoActions::ShowDataManagement})
        QTest::newRow(qPrintable(NivoActions().action(id)->objectName())) << int(id);
}

// A window opened from a menu is titled as the item that opened it, and no two windows share a
// title.
void tst_Windows::eachWindowIsTitledAsItsMenuItem()
{
    QFETCH(int, id);
    start();
    QAction *item = ui->actions()->action(NivoActions::Id(id));
    // Titles carry neither the access key mark nor the ellipsis (U+2026), so an item written
    // "&Query…" would want the title "Query".
    QString wanted = item->text();
    wanted.remove(u'&');
    wanted.remove(QChar(0x2026));
    // Taken before the item is triggered, because start-up has already opened some windows.
    QMap<QString, int> titles;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->windowTitle().isEmpty())
            ++titles[window->windowTitle()];
    item->trigger();
    QWidget *shown = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == wanted)
            shown = window;
    // The title is the only thing searched for, so a window that opens under another title fails
    // here as well.
    QVERIFY2(shown, qPrintable(wanted));
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != shown)
            QVERIFY2(window->windowTitle() != wanted || titles.value(wanted) == 1,
                     qPrintable(window->objectName() + QStringLiteral(" is also ") + wanted));
}

// Window > Weather Pictures opens the pictures' window, remembered as open.
// Alt and a letter reaches one item of an open menu, never two.
void tst_Windows::accessKeysDifferWithinEachMenu()
{
    NivoActions actions;
    // Serves merely as the owner of the menu bar and is never shown.
    QWidget window;
    QMenuBar *bar = actions.buildMenuBar(&window);
    QList<QMenu *> menus;
    QSet<QChar> barKeys;
    for (QAction *top : bar->actions()) {
        // mnemonic() gives an empty sequence when the text marks no letter, so a menu without an
        // access key fails here.
        const QKeySequence key = QKeySequence::mnemonic(top->text());
        QVERIFY2(!key.isEmpty(), qPrintable(top->text()));
        QVERIFY2(!barKeys.contains(top->text().at(top->text().indexOf(u'&') + 1).toLower()),
                 qPrintable(top->text()));
        // Kept in lower case because Alt+F is the same key however the letter is written: "&File"
        // is stored as f.
        barKeys.insert(top->text().at(top->text().indexOf(u'&') + 1).toLower());
        menus.append(top->menu());
    }
    // Submenus are added to the end of the list as they are met, so the loop reaches every level.
    // Each menu starts with its own empty map, since a letter may be used again in another menu.
    while (!menus.isEmpty()) {
        QMenu *menu = menus.takeFirst();
        QMap<QChar, QString> taken;
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                continue;
            if (item->menu())
                menus.append(item->menu());
            const QString text = item->text();
            const qsizetype amp = text.indexOf(u'&');
            // Every item needs a marked letter; a text without the mark, or with the mark as its
            // last character, fails.
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(menu->title() + u'/' + text));
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!taken.contains(letter),
                     qPrintable(menu->title() + QStringLiteral(": ") + taken.value(letter) +
                                QStringLiteral(" and ") + text));
            // The whole text is kept with the letter so that a clash can name both items.
            taken.insert(letter, text);
        }
    }
}

// On a first run the statistics, query, journal, export, data, preferences and current
// conditions windows leave the panel in view.
void tst_Windows::historyWindowsOpenBesideThePanel()
{
    start();
    // All seven windows are opened before any is measured, so their places are judged with the
    // others present.
    ui->showStats();
    ui->showQuery();
    ui->showJournal();
    ui->showExport();
    ui->showDBManagement();
    ui->showPrefs();
    ui->showCC();
    // The panel's frame is asked of the class, not of a live panel, so it does not depend on where
    // a panel stands now.
    const QRect panel = PresentationWindows::firstRunPanelFrame();
    // The available area leaves out taskbars and docks, so a window partly under one of them would
    // fail.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (QWidget *window : QList<QWidget *>{
             ui->statsWindow(), ui->queryDialog(), ui->journalWindow(), ui->dataExport(),
             ui->dbManagement(), ui->preferencesWindow(), ui->conditionsWindow()}) {
        QVERIFY(window && window->isVisible());
        QVERIFY2(!window->geometry().intersects(panel), qPrintable(window->objectName()));
        QVERIFY2(screen.contains(window->geometry()), qPrintable(window->objectName()));
    }
}

// In a window, Alt and a letter reaches one control or one menu of its menu bar, never two.
void tst_Windows::accessKeysDifferWithinEachHistoryWindow()
{
    // Unlike the menu test above, this one mixes menu titles, buttons, labels and tabs, since
    // within a window they all compete for the same Alt keys.
    start();
    ui->showStats();
    ui->showQuery();
    ui->showJournal();
    ui->showExport();
    const QList<QWidget *> windows = {ui->statsWindow(), ui->queryDialog(), ui->journalWindow(),
                                      ui->dataExport()};
    for (QWidget *window : windows) {
        QVERIFY(window && window->isVisible());
        QStringList texts;
        for (QAction *top : window->findChild<QMenuBar *>()->actions())
            texts << top->text();
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            // A hidden button does not answer to its key, so its letter is free for another
            // control.
            if (button->isVisible())
                texts << button->text();
        }
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            // A label's access key moves the focus to its buddy; without one the letter does
            // nothing and cannot clash.
            if (label->isVisible() && label->buddy())
                texts << label->text();
        }
        for (const QTabBar *tabs : window->findChildren<QTabBar *>()) {
            for (int tab = 0; tab < tabs->count(); ++tab)
                texts << tabs->tabText(tab);
        }
        QMap<QChar, QString> taken;
        for (const QString &text : texts) {
            const qsizetype amp = text.indexOf(u'&');
            // A control without an access key is allowed here, so it is skipped and not failed.
            if (amp < 0 || amp + 1 >= text.size())
                continue;
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!taken.contains(letter),
                     qPrintable(window->objectName() + QStringLiteral(": ") + taken.value(letter) +
                                QStringLiteral(" and ") + text));
            taken.insert(letter, text);
        }
    }
}

void tst_Windows::imageViewerFromTheMenu()
{
    start();
    QAction *show = ui->actions()->action(NivoActions::ShowImageViewer);
    QVERIFY(show->isEnabled());
    show->trigger();
    QWidget *viewer = nullptr;
    // The viewer is searched for by object name among the visible top-level windows, so a viewer
    // that exists but is hidden does not count.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("NivoImagery") && window->isVisible())
            viewer = window;
    QVERIFY(viewer);
    // This setting is compared as the text YES or NO, so the exact spelling in the store matters.
    QCOMPARE(SettingsStore::sharedInstance()->stringForKey(QStringLiteral("ImageViewerWinOpen")),
             QStringLiteral("YES"));
    viewer->close();
    QCOMPARE(SettingsStore::sharedInstance()->stringForKey(QStringLiteral("ImageViewerWinOpen")),
             QStringLiteral("NO"));
    QVERIFY(ui->actions()->action(NivoActions::ShowAboutBox)->isEnabled());
    QVERIFY(WidgetUiHost::aboutText().contains(QLatin1String("Build 8989.")));
}

// Window > Web Cam shows the camera's frames until the window closes, which ends the capture.
void tst_Windows::liveVideoFromTheMenu()
{
    const bool camera = true;
    FakeCameraGrabber::Setup setup;
    // Installed before start(), so that the program gets the fake when it asks for a camera. The
    // fake reports through setup, which therefore has to outlive the controller.
    FakeCameraGrabber::install(&setup);
    start();
    ui->actions()->action(NivoActions::ShowLiveVideo)->trigger();
    QWidget *window = nullptr;
    for (QWidget *candidate : QApplication::topLevelWidgets())
        if (candidate->objectName() == QLatin1String("video") && candidate->isVisible())
            window = candidate;
    QCOMPARE(window != nullptr, camera);
    if (camera) {
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(Qt::yellow);
        // Plays the part of the camera: the frame goes in by the same route as a live picture.
        setup.current->deliver(frame);
        // The video window is itself a QLabel, so the frame received is simply its pixmap.
        const auto *label = qobject_cast<QLabel *>(window);
        QVERIFY(label && !label->pixmap().isNull());
        window->close();
        // Closing must end the capture exactly once; a second stop would show as 2.
        QCOMPARE(setup.stops, 1);
        // The controller may let go of the video object a little later, so the check waits for it.
        QTRY_VERIFY(!controller->liveVideo());
    }
    // The controller goes while the fake and setup still exist. cleanup() resets the pointer
    // again, which does nothing to an empty one.
    controller.reset();
    FakeCameraGrabber::uninstall();
}

void tst_Windows::quitFromTheMenu()
{
    start();
    QSignalSpy terminating(controller.get(), &NivoController::terminating);
    ui->actions()->action(NivoActions::Quit)->trigger();
    // The signal has to arrive within the trigger itself, and once only.
    QCOMPARE(terminating.size(), 1);
}

void tst_Windows::trayToolTipFollowsRedraws()
{
    start();
    // A fresh profile holds only the made-up first sample, and says so.
    const QString first = ui->applicationIcon()->toolTip();
    // The first line names the program and the place, and the readings follow from the second line
    // on. The value is left out of the comparison, and the warning has to be the last line.
    QVERIFY2(first.startsWith(QStringLiteral("Nivostat: GLASGOW, United Kingdom\nTemperature ")),
             qPrintable(first));
    QVERIFY2(first.endsWith(QStringLiteral("\nThe newest reading is not a good one.")),
             qPrintable(first));
    SettingsStore::sharedInstance()->setObject(QStringLiteral("Paisley"),
                                               QStringLiteral("Location1"));
    // The changed name is expected in the tool tip after an ordinary redraw; the test does not ask
    // the icon itself to update.
    controller->force_redraw();
    QVERIFY(ui->applicationIcon()->toolTip().startsWith(
        QStringLiteral("Nivostat: Paisley\nTemperature ")));
    // Where the desktop has a tray the icon is in it; without one the log says so.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        QVERIFY(!ui->applicationIcon()->hasTray());
        QVERIFY(LogManager::sharedInstance()->logText().contains(
            QStringLiteral("The desktop has no system tray")));
    }
    QVERIFY(!QApplication::windowIcon().isNull());
}

void tst_Windows::weatherIconUntilQuit()
{
    start();
    // The weather shows in the tray; the windows keep the program's own icon.
    const auto window = [] { return QApplication::windowIcon().pixmap(QSize(64, 64)).toImage(); };
    const auto shown = [this] {
        return ui->applicationIcon()->tray()->icon().pixmap(QSize(64, 64)).toImage();
    };
    // The tray's picture right after start-up, kept to recognise its return at the end.
    const QImage own = shown();
    QVERIFY(!own.isNull());
    QCOMPARE(window(), ApplicationIcon::programIcon().pixmap(QSize(64, 64)).toImage());
    // Small sizes are checked separately, since the comparison at 64 would not notice a missing 16
    // by 16 picture.
    QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(16, 16)));
    ui->applicationIcon()->update_dock_icon();
    QCOMPARE(ui->applicationIcon()->itemShownLast(), 2);   // the first item after temperature
    // The tray's picture has changed, while the next line shows that the window icon has not.
    QVERIFY(shown() != own);
    QCOMPARE(window(), ApplicationIcon::programIcon().pixmap(QSize(64, 64)).toImage());
    controller->NivoQuit();
    // Quitting puts the first picture back. The host outlives the quit, so the tray can still be
    // asked.
    QCOMPARE(shown(), own);
}

void tst_Windows::floaterKeptBelowTheTopEdge_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("placed");
    // Screens are given as plain rectangles, so the rows hold whatever display the test runs on.
    const QRect screen(0, 0, 1366, 768);
    QTest::newRow("inside") << QPoint(300, 200) << screen << QPoint(300, 200);
    QTest::newRow("above the top") << QPoint(300, -40) << screen << QPoint(300, 0);
    QTest::newRow("at the top") << QPoint(300, 0) << screen << QPoint(300, 0);
    // Only the top edge limits the window: y goes from -1 to 0, while x stays at -90, off the left
    // side.
    QTest::newRow("x is free") << QPoint(-90, -1) << screen << QPoint(-90, 0);
    QTest::newRow("below the bottom") << QPoint(10, 900) << screen << QPoint(10, 900);
    // This screen begins at y = 100, so 50 is above its top and becomes 100. A fixed limit of 0
    // would fail here.
    QTest::newRow("second screen's top")
        << QPoint(1500, 50) << QRect(1366, 100, 1920, 1080) << QPoint(1500, 100);
}

void tst_Windows::floaterKeptBelowTheTopEdge()
{
    QFETCH(QPoint, wanted);
    QFETCH(QRect, screen);
    QFETCH(QPoint, placed);
    // The rule is a static function of a point and a rectangle, so no window has to be made.
    QCOMPARE(FloaterWindow::constrainedOrigin(wanted, screen), placed);
}

void tst_Windows::floaterDraggedByItsBody()
{
    start();
    FloaterWindow *floater = ui->floaterWindow();
    QVERIFY(floater->isVisible());
    QVERIFY(floater->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(floater->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(floater->testAttribute(Qt::WA_TranslucentBackground));
    // Positions are taken from the floater's own screen, so the sums below hold even if that
    // screen does not begin at 0, 0.
    const QRect screen = floater->screen()->geometry();
    floater->move(screen.left() + 200, screen.top() + 300);

    const auto send = [floater](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        // Worked out anew for each event, because the window moves under the pointer and the same
        // global point then has another local one.
        const QPointF local = floater->mapFromGlobal(QPointF(global));
        QMouseEvent event(type, local, QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // Sent to the view, which fills the window and is what a hand would really touch.
        QApplication::sendEvent(floater->view(), &event);
    };
    // Grabbed 10 units into the picture, moved down and left: the window follows the hand.
    const QPoint grab = floater->pos() + QPoint(10, 10);
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(-50, 40), Qt::LeftButton);
    // The start was left + 200, top + 300, so a move by -50, 40 ends at left + 150, top + 340.
    QCOMPARE(floater->pos(), QPoint(screen.left() + 150, screen.top() + 340));
    // Pulled far above the screen: the top stays at the screen's top edge, x still follows.
    send(QEvent::MouseMove, grab + QPoint(-120, -1000), Qt::LeftButton);
    // Distances count from the grab point, not from the last move: 200 - 120 gives 80, and 300 -
    // 1000 would be -700, which is held at the top edge.
    QCOMPARE(floater->pos(), QPoint(screen.left() + 80, screen.top()));
    send(QEvent::MouseButtonRelease, grab, Qt::NoButton);
    // A move without the button held does not drag.
    send(QEvent::MouseMove, grab + QPoint(300, 300), Qt::NoButton);
    // The position is unchanged, so the release ended the drag and did not move the window back to
    // the grab point.
    QCOMPARE(floater->pos(), QPoint(screen.left() + 80, screen.top()));
}

void tst_Windows::floaterOpensAtStartUp()
{
    // Stored as closed on purpose: the floater must open at start-up all the same, and the setting
    // must then read true.
    SettingsStore::sharedInstance()->setBool(false, QStringLiteral("floaterWinOpen"));
    start();
    QVERIFY(ui->floaterWindow()->isVisible());
    QVERIFY(SettingsStore::sharedInstance()->boolForKey(QStringLiteral("floaterWinOpen")));
    // The first place, no reading yet: the no-data picture.
    QCOMPARE(ui->floaterWindow()->view()->getFloaterImage(), QStringLiteral("na.jpg"));
    QVERIFY(ui->floaterWindow()->view()->shownContent().draw);
    // No place chosen: nothing is drawn.
    SettingsStore::sharedInstance()->setInteger(0, QStringLiteral("floaterLocation"));
    // The changed place is expected to take effect with this redraw, without reopening the window.
    controller->force_redraw();
    QVERIFY(!ui->floaterWindow()->view()->shownContent().draw);
    const QImage drawn = ui->floaterWindow()->view()->grab().toImage();
    // An alpha of 0 in the middle pixel shows that the picture is truly transparent there, not
    // painted in a background colour.
    QCOMPARE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).alpha(), 0);
}

void tst_Windows::helpMenuOpensTheDocuments_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("document");
    QTest::newRow("user manual") << int(NivoActions::DisplayManual) << "OMH0100-NivoUserManual.pdf";
    QTest::newRow("technical manual")
        << int(NivoActions::DisplayTechManual) << "OMH0101-NivoTechManual.pdf";
    QTest::newRow("release notes") << int(NivoActions::DisplayReleaseNotes) << "release_note.pdf";
    QTest::newRow("licence") << int(NivoActions::DisplayLicense) << "Nivo_license.pdf";
}

void tst_Windows::helpMenuOpensTheDocuments()
{
    QFETCH(int, id);
    QFETCH(QString, document);
    start();
    ui->actions()->action(NivoActions::Id(id))->trigger();
    // Exactly one URL: a document opened twice would fail as well as one not opened at all.
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().isLocalFile());
    const QFileInfo file(opened.first().toLocalFile());
    // The file name alone is compared, so the resource folder may be anywhere.
    QCOMPARE(file.fileName(), document);
    // A file of more than 1000 bytes must really be there, since size() gives 0 for a missing one.
    QVERIFY(file.size() > 1000);
}

void tst_Windows::missingDocumentIsLogged()
{
    start();
    QTemporaryDir empty;
    // An empty folder makes the document missing while the real files stay untouched. The switch
    // comes after start(), so start-up still finds its resources.
    NivoPaths::setResourceDir(empty.path());
    ui->displayManual();
    // The folder is a setting of the whole process. It is put back before the checks, because a
    // failed check leaves the function at once and later tests would otherwise look in a deleted
    // folder.
    NivoPaths::setResourceDir(QStringLiteral(NIVO_RESOURCES_DIR));
    // Nothing may be handed to the desktop for a missing file; the log entry is the sole trace.
    QVERIFY(opened.isEmpty());
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QStringLiteral("OMH0100-NivoUserManual.pdf is missing")));
}

// Makes the QApplication that the widgets need, then runs the private slots in the order declared,
// with init() and cleanup() around each test.
QTEST_MAIN(tst_Windows)
#include "tst_Windows.moc"
