/*
 * Owns the program's windows and joins them to the menu commands, the controller and the settings.
 * The constructor builds the windows that are needed from the start and hooks the commands that
 * can work without a controller; attachController() then supplies the data source and hooks the
 * rest. Report, preference and data windows are created at their first use and kept afterwards, so
 * their signals are connected once. Redraws spread from here: scrolling the graphs refreshes the
 * key, the conditions and the pictures, while force_redraw() also covers the graphs, the floating
 * window and the icon's tip.
 */
#include "WidgetUiHost.h"
#include "AccessibleNames.h"
#include "ApplicationIcon.h"
#include "BootWindow.h"
#include "DBManagement.h"
#include "LogWindow.h"
#include "NivoActions.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoBuild.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"
#include "base/ProgramTimer.h"
#include "core/ControllerViewSource.h"
#include "core/DebugArchive.h"
#include "core/NivoController.h"
#include "imagery/ui/NivoImageViewer.h"
#include "preferences/PreferencesWindow.h"
#include "presentation/ui/ConditionsWindow.h"
#include "presentation/ui/FloaterWindow.h"
#include "presentation/ui/GraphWindow.h"
#include "presentation/ui/KeyView.h"
#include "presentation/ui/NivoControlPanel.h"
#include "presentation/ui/PresentationWindows.h"
#include "presentation/ui/WindowFrames.h"
#include "presentation/ui/currentConditionsView.h"
#include "presentation/ui/floaterView.h"
#include "reports/Journal.h"
#include "reports/StatsManager.h"
#include "reports/ui/DataExport.h"
#include "reports/ui/JournalWindow.h"
#include "reports/ui/QueryDialog.h"
#include "reports/ui/StatsWindow.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "web/VideoObject.h"
#include "web/ui/LiveVideoWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QUrlQuery>

namespace {
// Looks up the controller at each call rather than storing it. The function can thus be handed to
// the graphs in the constructor, before a controller is attached; until there is one it returns
// null.
NivoDataManager *placeOf(int locationIndex)
{
    const NivoController *main = NivoController::main_controller();
    return main ? main->get_Nivodatamanager(locationIndex) : nullptr;
}

// A window opened for the first time in the run goes beside the panel, not over it.
void placeBesideThePanel(QWidget *window)
{
    // Its own size where the screen beside the panel has room, and on the screen whatever.
    const QRect frame = PresentationWindows::firstRunReportFrame();
    // Without a primary screen the frame itself stands in for the free area, so the sums below
    // still have values.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : frame;
    const QMargins &d = WindowFrames::decoration;
    // QRect's right and bottom are the last pixels inside, hence the + 1. With a right edge of
    // 1919, a decoration of 4 and a frame starting at 400, the width left is 1919 - 4 - 400 + 1 =
    // 1516.
    const QSize room(area.right() - d.right() - frame.left() + 1,
                     area.bottom() - d.bottom() - frame.top() + 1);
    // The order decides which limit wins: the size is first cut to the room, then raised to the
    // minimum. A window 1600 wide in a room of 1516 becomes 1516, but one whose minimum is 1550
    // becomes 1550, and onScreen() below has the last word on its place.
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSizeHint());
    window->setGeometry(WindowFrames::onScreen(QRect(frame.topLeft(), size)));
}
}   // namespace

// Hooks only what needs no controller. Commands left out here stay disabled in the menus until
// attachController() runs.
WidgetUiHost::WidgetUiHost(QObject *parent)
    : QObject(parent), menuActions(std::make_unique<NivoActions>()),
      logWin(std::make_unique<LogWindow>(LogManager::sharedInstance())),
      bootWin(std::make_unique<BootWindow>(LogManager::sharedInstance())),
      CCWin(std::make_unique<ConditionsWindow>()), floaterWin(std::make_unique<FloaterWindow>()),
      graphs(std::make_unique<PresentationWindows>(&placeOf))
{
    new AccessibleNames(this);   // a child: lives as long as the windows
    menuActions->installMenuBar(logWin.get());
    menuActions->installMenuBar(CCWin.get());
    // The floating window has no menu bar. Its own action list is what Qt shows on a right click
    // under ActionsContextMenu, so the actions and the policy are both needed.
    floaterWin->addActions(menuActions->contextActions());
    floaterWin->setContextMenuPolicy(Qt::ActionsContextMenu);

    NivoActions *a = menuActions.get();
    a->hook(NivoActions::ShowLog, this, &WidgetUiHost::showLogWindow);
    a->hook(NivoActions::ShowCC, this, &WidgetUiHost::showCC);
    a->hook(NivoActions::ShowFloater, this, &WidgetUiHost::showFloater);
    a->hook(NivoActions::ShowAllWindows, this, &WidgetUiHost::showAllWindows);
    a->hook(NivoActions::DisplayManual, this, &WidgetUiHost::displayManual);
    a->hook(NivoActions::DisplayTechManual, this, &WidgetUiHost::displayTechManual);
    a->hook(NivoActions::DisplayReleaseNotes, this, &WidgetUiHost::displayReleaseNotes);
    a->hook(NivoActions::DisplayLicense, this, &WidgetUiHost::displayLicense);
    a->hook(NivoActions::DebugDoReport, this, &WidgetUiHost::debugDoReport);
    // Sets the state of the report command for the address already stored; the connection below
    // handles later changes.
    followReportAddress();
    connect(SettingsStore::sharedInstance(), &SettingsStore::changed, this,
            [this](const QString &key) {
                if (key == Keys::problemReportAddress.string())
                    followReportAddress();
            });
    a->hook(NivoActions::ShowAboutBox, this, &WidgetUiHost::showAboutBox);

    PresentationWindows *g = graphs.get();
    a->hook(NivoActions::ShowGraphTemp, g, &PresentationWindows::showGraphTemp);
    a->hook(NivoActions::ShowGraphDew, g, &PresentationWindows::showGraphDew);
    a->hook(NivoActions::ShowGraphWindchill, g, &PresentationWindows::showGraphWindchill);
    a->hook(NivoActions::ShowGraphPressure, g, &PresentationWindows::showGraphPressure);
    a->hook(NivoActions::ShowGraphWindspeed, g, &PresentationWindows::showGraphWindspeed);
    a->hook(NivoActions::ShowGraphWinddirection, g, &PresentationWindows::showGraphWinddirection);
    a->hook(NivoActions::ShowGraphPrecipitation, g, &PresentationWindows::showGraphPrecipitation);
    a->hook(NivoActions::ShowGraphCPrecipitation, g, &PresentationWindows::showGraphCPrecipitation);
    a->hook(NivoActions::ShowGraphRH, g, &PresentationWindows::showGraphRH);
    a->hook(NivoActions::ShowVControlPanel, g, &PresentationWindows::showVControlPanel);
    a->hook(NivoActions::ShowHControlPanel, g, &PresentationWindows::showHControlPanel);
    a->hook(NivoActions::Print, g, &PresentationWindows::print);
    for (int id = NivoActions::ScrollBack; id <= NivoActions::ScrollToNow; ++id) {
        const int tag = NivoActions::tag(NivoActions::Id(id));
        // The tag is copied into the lambda, as the loop variable is gone when the action fires.
        // With g as the receiver, the connection ends when the graphs object is destroyed.
        a->hook(NivoActions::Id(id), g, [g, tag] { g->scrollAction(tag); });
    }
    for (int set = 0; set < 5; ++set) {
        // Sets are numbered from 1 on the receiving side and from 0 in this loop, hence set + 1 in
        // both calls.
        a->hook(NivoActions::Id(NivoActions::SaveWindowPositions1 + set), g,
                [g, set] { g->saveWindowPositions(set + 1); });
        a->hook(NivoActions::Id(NivoActions::RestoreWindowPositions1 + set), g,
                [g, set] { g->restoreWindowPositions(set + 1); });
    }
    a->hook(NivoActions::RestoreDefaultWindowPositions, g,
            &PresentationWindows::restoreDefaultWindowPositions);
    for (int selector = SelectorTemperature; selector <= SelectorRH; ++selector)
        menuActions->installMenuBar(g->graphWindow(DataSelector(selector)));
    // Panels are fitted out when the graphs object reports a new one, so this connection has to
    // exist before a panel is made. Each panel gets its own menu bar and its own key.
    connect(g, &PresentationWindows::controlPanelCreated, this, [this, g](NivoControlPanel *panel) {
        menuActions->installMenuBar(panel);
        // The panel's key: stacked in the narrow layout, side by side in the wide one.
        auto *key = new KeyView(panel->myKeyView());
        // The key's parent must already have a layout, for the pointer is used without a test.
        panel->myKeyView()->layout()->addWidget(key);
        connect(g, &PresentationWindows::keyViewsNeedRedraw, key, &KeyView::force_redraw);
        // Draws the new key at once; otherwise it would wait for the next redraw signal.
        key->force_redraw();
    });
    // Scrolling the graphs moves the key, the conditions and the pictures with them.
    connect(g, &PresentationWindows::keyViewsNeedRedraw, this, [this] {
        CCWin->force_redraw();
        redrawImageViewer();
    });
}

// Both classes hold the data source in a static registration that outlives this object. It is
// cleared here, before the members are destroyed, so that no view is left with a pointer to a
// deleted source.
WidgetUiHost::~WidgetUiHost()
{
    KeyView::register_controller(nullptr);
    currentConditionsView::register_controller(nullptr);
}

// Second stage of the setup, to be called once: hook() adds a connection each time, so a second
// call would make one click run a command twice. The controller is not owned and has to outlive
// its use by the windows.
void WidgetUiHost::attachController(NivoController *owner)
{
    controller = owner;
    source = std::make_unique<ControllerViewSource>(controller);
    // Lets the source ask for the graphs' scroll position when it needs it, so the views fed by it
    // can follow the scrolling.
    source->setScrollIndexSource([this] { return getScrollIndex(); });
    KeyView::register_controller(source.get());
    currentConditionsView::register_controller(source.get());
    floaterWin->view()->setController(source.get());
    // Created after the source and the menus because it is given both. Until this point icon is
    // null, which is why the methods below test it.
    icon = std::make_unique<ApplicationIcon>(source.get(), menuActions.get());

    NivoActions *a = menuActions.get();
    a->hook(NivoActions::UpdateNow, controller, &NivoController::menuUpdateNow);
    a->hook(NivoActions::Quit, controller, &NivoController::NivoQuit);
    a->hook(NivoActions::ShowImageViewer, this, &WidgetUiHost::showImageViewer);
    a->hook(NivoActions::ShowLiveVideo, this, &WidgetUiHost::showLiveVideo);
    a->hook(NivoActions::ShowDataManagement, this, &WidgetUiHost::showDBManagement);
    // A developer's command: in the menu only when Shift was held as the program started.
    a->hook(NivoActions::GenerateTestArchive, controller,
            [owner] { DebugArchive::debugGenArchive(*owner); });
    a->action(NivoActions::GenerateTestArchive)->setVisible(isVerboseForced());
    a->hook(NivoActions::ShowStats, this, &WidgetUiHost::showStats);
    a->hook(NivoActions::ShowQuery, this, &WidgetUiHost::showQuery);
    a->hook(NivoActions::ShowJournal, this, &WidgetUiHost::showJournal);
    a->hook(NivoActions::ShowExport, this, &WidgetUiHost::showExport);
    a->hook(NivoActions::Preferences, this, &WidgetUiHost::showPrefs);
    // The icon is the receiver, so the timer's signal is cut off when the icon is destroyed.
    connect(controller->dockTimer(), &ProgramTimer::fired, icon.get(),
            &ApplicationIcon::set_dock_icon);
    // The tray icon waits for the end of the startup, and the full redraw then brings the windows
    // up to date with what has been read by that time.
    connect(controller, &NivoController::startupFinished, this, [this] {
        icon->showInTray();
        force_redraw();
    });
}

// Blocks in a nested event loop until the box is answered, and returns the place of the chosen
// button in the list: with "Save" and "Discard", the second gives 1.
int WidgetUiHost::runAlert(AlertStyle style, const QString &title, const QString &text,
                           const QStringList &buttons)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(text);
    box.setIcon(style == AlertStyle::Critical  ? QMessageBox::Critical
                : style == AlertStyle::Warning ? QMessageBox::Warning
                                               : QMessageBox::Information);
    QList<QPushButton *> added;
    // The first label gets the accept role and the others the reject role, so the caller's order
    // carries meaning.
    for (const QString &label : buttons)
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole
                                                          : QMessageBox::RejectRole));
    box.exec();
    const qsizetype chosen = added.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    // A result that matches none of the added buttons counts as 0. This happens with an empty
    // list, where Qt supplies an OK button of its own.
    return chosen < 0 ? 0 : int(chosen);
}

// The counterpart of runAlert() that returns at once and passes the answer to a callback later.
// The callback must not rely on references to the caller's local variables, which are gone by
// then.
void WidgetUiHost::askLater(AlertStyle style, const QString &title, const QString &text,
                            const QStringList &buttons, std::function<void(int)> answered)
{
    auto *box = new QMessageBox;
    // No one else owns the box, so it deletes itself once closed, and the stored callback goes
    // with it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(text);
    box->setIcon(style == AlertStyle::Critical  ? QMessageBox::Critical
                 : style == AlertStyle::Warning ? QMessageBox::Warning
                                                : QMessageBox::Information);
    QList<QPushButton *> added;
    for (const QString &label : buttons)
        added.append(box->addButton(label, added.isEmpty() ? QMessageBox::AcceptRole
                                                           : QMessageBox::RejectRole));
    connect(box, &QMessageBox::finished, box, [box, added, answered = std::move(answered)] {
        const qsizetype chosen = added.indexOf(qobject_cast<QPushButton *>(box->clickedButton()));
        // Without a matching button the last one is reported, unlike runAlert(), which reports the
        // first: of three buttons that is 2. An empty list gives -1, so a callback used with one
        // must accept that value.
        answered(chosen < 0 ? int(added.size()) - 1 : int(chosen));
    });
    box->show();
    box->raise();
    box->activateWindow();
}

void WidgetUiHost::showLogWindow()
{
    logWin->show();
    logWin->raise();
}

// The maximum is set before the window appears, so the bar is never shown with an older range.
void WidgetUiHost::showBootWindow(int progressMaximum)
{
    bootWin->setProgressMaximum(progressMaximum);
    bootWin->show();
    bootWin->raise();
}

void WidgetUiHost::showCC()
{
    // Qt sets this attribute when a window receives an explicit position. Placing the window sets
    // it as well, so a later call leaves the window where the person has moved it.
    if (!CCWin->testAttribute(Qt::WA_Moved))   // not placed yet in this run
        placeBesideThePanel(CCWin.get());
    CCWin->force_redraw();
    CCWin->show();
    CCWin->raise();
    CCWin->activateWindow();
}

QString WidgetUiHost::aboutText()
{
    // qVersion() names the Qt library loaded at run time, which can differ from the one the
    // program was built with.
    return QStringLiteral("<h3>Nivostat %1</h3><p>Build %2.</p><p><small>A personal weather "
                          "station for the Linux desktop, built on Qt %3.</small></p>")
        .arg(NivoBuild::version())
        .arg(NivoBuild::number())
        .arg(QString::fromLatin1(qVersion()));
}

void WidgetUiHost::showAboutBox()
{
    QMessageBox::about(nullptr, tr("About Nivostat"), aboutText());
}

int WidgetUiHost::getScrollIndex() const
{
    return int(graphs->graphControl().getScrollIndex());
}

// Creates the viewer on the first call and uses the same one afterwards. The test guards calls
// made before attachController(), since the viewer is built on the controller.
void WidgetUiHost::showImageViewer()
{
    if (!controller)
        return;
    if (!imageViewer)
        imageViewer = std::make_unique<NivoImageViewer>(controller);
    imageViewer->showImageViewer();
}

void WidgetUiHost::showLiveVideo()
{
    if (!controller)
        return;
    const bool large = SettingsStore::sharedInstance()->integerForKey(Keys::webCamSizeMenu) != 0;
    // The size setting counts only when the window is created; on later calls the value read above
    // is not used.
    if (!liveVideo)
        liveVideo = std::make_unique<LiveVideoWindow>(large);
    // The video object is asked for only after this call, and asked whether it is running, so an
    // empty window is not opened when the start fails.
    controller->showLiveVideo();
    if (!controller->liveVideo() || !controller->liveVideo()->isRunning())
        return;   // no camera: the alert has said so
    liveVideo->watch(controller->liveVideo());
    liveVideo->show();
    liveVideo->raise();
}

void WidgetUiHost::showStats()
{
    if (!controller)
        return;
    if (!statsWin) {
        // Menu bar, place and signal belong to the creation. Outside this block each opening would
        // add another bar and another connection, and would move the window back from where the
        // person put it.
        statsWin = std::make_unique<StatsWindow>(StatsManager::sharedInstance());
        menuActions->installMenuBar(statsWin.get());
        placeBesideThePanel(statsWin.get());
        connect(statsWin.get(), &StatsWindow::queryRequested, this, &WidgetUiHost::showQuery);
    }
    statsWin->showStats();
}

// Reached both from the menu and from a button or link in the statistics window through
// queryRequested; both share the one dialog.
void WidgetUiHost::showQuery()
{
    if (!controller)
        return;
    if (!queryWin) {
        queryWin = std::make_unique<QueryDialog>(&placeOf);
        menuActions->installMenuBar(queryWin.get());
        placeBesideThePanel(queryWin.get());
    }
    queryWin->doQuery();
}

void WidgetUiHost::showJournal()
{
    if (!controller)
        return;
    if (!journalWin) {
        Journal *journal = Journal::sharedInstance();
        journalWin = std::make_unique<JournalWindow>(journal);
        menuActions->installMenuBar(journalWin.get());
        placeBesideThePanel(journalWin.get());
        // Choosing a date in the journal moves the graphs to it. The journal is a shared object
        // that is not owned here, so the connection is made with the window, once.
        connect(journal, &Journal::viewDateRequested, graphs.get(), &PresentationWindows::viewDate);
    }
    journalWin->showJournal();
}

void WidgetUiHost::showExport()
{
    if (!controller)
        return;
    if (!exportWin) {
        exportWin = std::make_unique<DataExport>(&placeOf);
        menuActions->installMenuBar(exportWin.get());
        placeBesideThePanel(exportWin.get());
    }
    exportWin->showExport();
}

// The menu enables this command only in attachController(), so from there the controller is
// already set when the window is built with it.
void WidgetUiHost::showPrefs()
{
    if (!prefsWin) {
        prefsWin = std::make_unique<PreferencesWindow>(controller);
        placeBesideThePanel(prefsWin.get());
    }
    prefsWin->showPrefs();
}

// The window gets the controller at its creation and keeps that pointer, so a later change of
// controller would not reach it.
void WidgetUiHost::showDBManagement()
{
    if (!DBManager) {
        DBManager = std::make_unique<DBManagement>(controller);
        menuActions->installMenuBar(DBManager.get());
        placeBesideThePanel(DBManager.get());
    }
    DBManager->showWindow();
}

// Skips a viewer that was never opened or is hidden, so scrolling the graphs costs nothing for
// pictures no one sees.
void WidgetUiHost::redrawImageViewer()
{
    if (imageViewer && imageViewer->isVisible())
        imageViewer->forceRedraw();
}

void WidgetUiHost::showFloater()
{
    floaterWin->view()->forceRedraw();
    floaterWin->show();
    floaterWin->raise();
}

void WidgetUiHost::showAllWindows()
{
    // Only windows already visible are raised; a closed one stays closed. A minimized window still
    // counts as visible to Qt, which is why it is restored here. The boot window is left out.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == bootWin.get() || !window->isVisible())
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
    }
    // The floating window is the exception: it is shown even if it was hidden, and coming last it
    // is raised above the others.
    showFloater();
}

// The floating window opens without a condition, while statistics and journal depend on their
// stored flags. Call it after attachController(), since showStats() and showJournal() return at
// once without a controller.
void WidgetUiHost::reopenWindows()
{
    showFloater();
    graphs->reopenWindows();
    SettingsStore *settings = SettingsStore::sharedInstance();
    if (settings->boolForKey(Keys::StatsWinOpen))
        showStats();
    if (settings->boolForKey(Keys::JournalWinOpen))
        showJournal();
}

void WidgetUiHost::setStatusBarText(const QString &text)
{
    // Kept here as well as passed on, so the last text remains available apart from the graphs.
    statusText = text;
    graphs->setStatusBarText(text);
}

// May run before a controller is attached, when there is no icon yet; the windows drawn first are
// created in the constructor and need no test.
void WidgetUiHost::force_redraw()
{
    graphs->force_redraw();
    CCWin->force_redraw();
    floaterWin->view()->forceRedraw();
    redrawImageViewer();
    if (icon)
        icon->updateToolTip();
}

void WidgetUiHost::update_dock_icon()
{
    if (icon)
        icon->update_dock_icon();
}

void WidgetUiHost::resetDockIcon()
{
    if (icon)
        icon->reset_dock_icon();
}

QString WidgetUiHost::documentPath(const QString &fileName)
{
    return NivoPaths::resourceDir() + QStringLiteral("/Documents/") + fileName;
}

// Returns true when the desktop has accepted the request, which does not prove that the document
// was displayed. The two failures leave different log entries: a missing file and no program to
// open it.
bool WidgetUiHost::openDocument(const QString &fileName)
{
    const QString path = documentPath(fileName);
    // A folder of that name also counts as missing, because isFile() accepts only files and links
    // to them.
    if (!QFileInfo(path).isFile()) {
        logEntry(
            NivoFormat::format(L("The document %@ is missing from the program's folder."), {path}));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        logEntry(NivoFormat::format(L("No viewer opened the document %@."), {path}));
        return false;
    }
    return true;
}

void WidgetUiHost::displayReleaseNotes()
{
    openDocument(QStringLiteral("release_note.pdf"));
}

void WidgetUiHost::displayManual()
{
    openDocument(QStringLiteral("OMH0100-NivoUserManual.pdf"));
}

void WidgetUiHost::displayTechManual()
{
    openDocument(QStringLiteral("OMH0101-NivoTechManual.pdf"));
}

void WidgetUiHost::displayLicense()
{
    openDocument(QStringLiteral("Nivo_license.pdf"));
}

// The command's visibility depends on the address alone, while hook() has already enabled it.
// Clearing the address hides the entry in all the menus that share the action.
void WidgetUiHost::followReportAddress()
{
    menuActions->action(NivoActions::DebugDoReport)->setVisible(!problemReportMail().isEmpty());
}

// An empty URL means that no address is set. followReportAddress() uses this to hide the command
// and debugDoReport() to stop, so both follow the same rule.
QUrl WidgetUiHost::problemReportMail()
{
    const QString to =
        SettingsStore::sharedInstance()->stringForKey(Keys::problemReportAddress).trimmed();
    // The text was trimmed above, so an address of nothing but spaces is treated as not set.
    if (to.isEmpty())
        return {};
    // A new mail in the person's own mail program, with what a report needs to say.
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(to);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Nivostat problem report"));
    // The build text comes first, so a report names its build even if the person adds nothing; the
    // heading after it marks where to write.
    query.addQueryItem(QStringLiteral("body"),
                       NivoController::buildText() + QStringLiteral("\n\nWhat happened:\n"));
    mail.setQuery(query);
    return mail;
}

// Builds the mail anew at each call, so it carries the address stored at that moment. The program
// sends nothing itself: it opens a draft in the mail program, and a failure to open one is only
// logged.
void WidgetUiHost::debugDoReport()
{
    const QUrl mail = problemReportMail();
    if (mail.isEmpty())
        return;
    if (!QDesktopServices::openUrl(mail))
        logEntry(L("No mail program opened a new message for the problem report."));
}
