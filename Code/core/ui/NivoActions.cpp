/*
 * Creates one QAction for each menu command, indexed by its Id, and builds menu bars, a tray menu
 * and a context list that all point to those same objects. An action starts disabled and is
 * enabled when hook() connects it, so one call changes the command in each menu that holds it. The
 * order of the Id values matters: the graph, scroll and position menus are filled by running
 * through ranges of it, and tag() works out its numbers from it. The menus can be built before or
 * after the hooks.
 */
#include "NivoActions.h"

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

NivoActions::NivoActions(QObject *parent) : QObject(parent)
{
    make(UpdateNow, tr("&Update Now"), "menuUpdateNow", QKeySequence::Refresh);
    make(Print, tr("&Print\u2026"), "printGraphs", QKeySequence::Print);
    make(CloseWindow, tr("&Close Window"), "performClose", QKeySequence::Close);
    make(Quit, tr("&Quit Nivostat"), "NivoQuit", QKeySequence::Quit);
    make(Preferences, tr("&Preferences\u2026"), "showPrefs", QKeySequence::Preferences);
    make(ShowLog, tr("&Log"), "showLog");
    make(ShowCC, tr("&Current Conditions"), "showCC");
    make(ShowFloater, tr("&Floating Window"), "showFloater");
    make(ShowImageViewer, tr("Weather P&ictures"), "showImageViewer");
    make(ShowStats, tr("&Statistics"), "showStats");
    make(ShowQuery, tr("&Queries\u2026"), "showQuery");
    make(ShowJournal, tr("&Journal"), "showJournal");
    make(ShowExport, tr("&Export Data\u2026"), "showExport");
    make(ShowVControlPanel, tr("&Vertical Control Panel"), "showVControlPanel");
    make(ShowHControlPanel, tr("&Horizontal Control Panel"), "showHControlPanel");
    make(ShowLiveVideo, tr("&Web Cam"), "showLiveVideo");
    make(ShowAllWindows, tr("Show the Wi&ndows"), "showAllWindows");
    make(ShowGraphTemp, tr("&Temperature"), "showGraphTemp");
    make(ShowGraphDew, tr("&Dew Point"), "showGraphDew");
    make(ShowGraphWindchill, tr("Wind &Chill"), "showGraphWindchill");
    make(ShowGraphPressure, tr("&Pressure"), "showGraphPressure");
    make(ShowGraphWindspeed, tr("Wind &Speed"), "showGraphWindspeed");
    make(ShowGraphWinddirection, tr("Wind Di&rection"), "showGraphWinddirection");
    make(ShowGraphPrecipitation, tr("Pr&ecipitation"), "showGraphPrecipitation");
    make(ShowGraphCPrecipitation, tr("Dai&ly Precipitation"), "showGraphCPrecipitation");
    make(ShowGraphRH, tr("Relative &Humidity"), "showGraphRH");
    make(ScrollBack, tr("&Back"), "scrollBack");
    make(ScrollBackMore, tr("B&ack Further"), "scrollBackMore");
    make(ScrollToOldest, tr("To the &Oldest"), "scrollToOldest");
    make(ScrollForward, tr("&Forward"), "scrollForward");
    make(ScrollForwardMore, tr("For&ward Further"), "scrollForwardMore");
    make(ScrollToNow, tr("To &Now"), "scrollToNow");
    // The five ids of each group must follow one another, since they are reached by adding to the
    // first. With set = 2 this makes SaveWindowPositions3 and RestoreWindowPositions3, both with
    // the text "Set &3".
    for (int set = 0; set < 5; ++set) {
        make(Id(SaveWindowPositions1 + set), tr("Set &%1").arg(set + 1), "saveWindowPositions");
        make(Id(RestoreWindowPositions1 + set), tr("Set &%1").arg(set + 1),
             "restoreWindowPositions");
    }
    make(RestoreDefaultWindowPositions, tr("&Factory Positions"), "restoreDefaultWindowPositions");
    make(DisplayManual, tr("Nivostat &User Manual"), "displayManual", QKeySequence::HelpContents);
    make(DisplayTechManual, tr("&Technical Manual"), "displayTechManual");
    make(DisplayReleaseNotes, tr("&Release Notes"), "displayReleaseNotes");
    make(DisplayLicense, tr("&Licence"), "displayLicense");
    make(DebugDoReport, tr("Report a &Problem\u2026"), "debugDoReport");
    make(ShowAboutBox, tr("&About Nivostat"), "showAboutBox");
    make(ShowDataManagement, tr("&Data Management\u2026"), "showDBManagement");
    make(GenerateTestArchive, tr("&Generate Test Archive\u2026"), "debugGenArchive");
    // Hidden, though still present in the Window menu, until some owner makes it visible.
    actions[GenerateTestArchive]->setVisible(false);
    // Runs over the whole array without a null test, so each Id needs its make() call above. An Id
    // added to the enum alone would leave a null pointer here.
    for (int id = 0; id < ActionCount; ++id)
        actions[id]->setData(tag(Id(id)));

    // On macOS the roles let Qt move these entries to the application menu; stating them avoids a
    // guess from the translated text.
    actions[Quit]->setMenuRole(QAction::QuitRole);
    actions[Preferences]->setMenuRole(QAction::PreferencesRole);
    actions[ShowAboutBox]->setMenuRole(QAction::AboutRole);
    // The one command carried out in this class. It acts on whichever window is active when it is
    // chosen, so one action serves all the menu bars; with no active window it does nothing.
    connect(actions[CloseWindow], &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    // The connection was made directly rather than through hook(), so the action has to be enabled
    // separately.
    setHooked(CloseWindow);
}

// Creates the action as a child of this object and stores it under its id. Calling it twice for
// one id would replace the pointer in the array while the first action lived on as a child.
QAction *NivoActions::make(Id id, const QString &text, const char *name,
                           QKeySequence::StandardKey key)
{
    auto *made = new QAction(text, this);
    // Each position set shares its name with four others, so its number is added to keep object
    // names distinct: SaveWindowPositions3 becomes "saveWindowPositions3". Scroll actions have a
    // tag too, but their ids come before SaveWindowPositions1 and their names already differ, so
    // they get no number.
    made->setObjectName(QLatin1String(name) + (tag(id) && id >= SaveWindowPositions1
                                                   ? QString::number(tag(id))
                                                   : QString()));
    // A standard key stands for the platform's own list of shortcuts, which may hold several or
    // none.
    if (key != QKeySequence::UnknownKey)
        made->setShortcuts(key);
    // Disabled until something carries it out.
    made->setEnabled(false);
    actions[id] = made;
    return made;
}

void NivoActions::setHooked(Id id)
{
    actions[id]->setEnabled(true);
}

// Counts from 1 within each of the three ranges, leaving 0 for a command without a tag.
// ScrollForward is three places after ScrollBack and gives 4; RestoreWindowPositions5 gives 5.
int NivoActions::tag(Id id)
{
    if (id >= ScrollBack && id <= ScrollToNow)
        return id - ScrollBack + 1;
    if (id >= SaveWindowPositions1 && id <= SaveWindowPositions5)
        return id - SaveWindowPositions1 + 1;
    if (id >= RestoreWindowPositions1 && id <= RestoreWindowPositions5)
        return id - RestoreWindowPositions1 + 1;
    return 0;
}

QList<QAction *> NivoActions::all() const
{
    return QList<QAction *>(actions.begin(), actions.end());
}

// Each call returns a new bar with new menus, while the actions in them stay shared and owned by
// this object. Deleting a window therefore removes its bar but not the commands.
QMenuBar *NivoActions::buildMenuBar(QWidget *window) const
{
    auto *bar = new QMenuBar(window);
    QMenu *file = bar->addMenu(tr("&File"));
    file->addAction(actions[UpdateNow]);
    file->addSeparator();
    file->addAction(actions[Print]);
    file->addAction(actions[ShowExport]);
    file->addSeparator();
    file->addAction(actions[CloseWindow]);
    file->addAction(actions[Quit]);

    QMenu *edit = bar->addMenu(tr("&Edit"));
    edit->addAction(actions[Preferences]);

    QMenu *graphs = bar->addMenu(tr("&Graphs"));
    // The menu follows the enum's order, so an Id inserted between ShowGraphTemp and ShowGraphRH
    // appears here too.
    for (int id = ShowGraphTemp; id <= ShowGraphRH; ++id)
        graphs->addAction(actions[id]);
    graphs->addSeparator();
    for (int id = ScrollBack; id <= ScrollToNow; ++id)
        graphs->addAction(actions[id]);

    QMenu *windows = bar->addMenu(tr("&Window"));
    for (Id id : {ShowCC, ShowFloater, ShowLog, ShowStats, ShowQuery, ShowJournal, ShowImageViewer,
                  ShowLiveVideo})
        windows->addAction(actions[id]);
    windows->addSeparator();
    windows->addAction(actions[ShowDataManagement]);
    windows->addAction(actions[GenerateTestArchive]);
    windows->addSeparator();
    windows->addAction(actions[ShowVControlPanel]);
    windows->addAction(actions[ShowHControlPanel]);
    windows->addSeparator();
    QMenu *save = windows->addMenu(tr("Save Window &Positions"));
    for (int id = SaveWindowPositions1; id <= SaveWindowPositions5; ++id)
        save->addAction(actions[id]);
    QMenu *restore = windows->addMenu(tr("&Restore Window Positions"));
    for (int id = RestoreWindowPositions1; id <= RestoreWindowPositions5; ++id)
        restore->addAction(actions[id]);
    restore->addSeparator();
    restore->addAction(actions[RestoreDefaultWindowPositions]);
    windows->addSeparator();
    windows->addAction(actions[ShowAllWindows]);

    QMenu *help = bar->addMenu(tr("&Help"));
    help->addAction(actions[DisplayManual]);
    help->addAction(actions[DisplayTechManual]);
    help->addSeparator();
    help->addAction(actions[DisplayReleaseNotes]);
    help->addAction(actions[DisplayLicense]);
    help->addSeparator();
    help->addAction(actions[DebugDoReport]);
    help->addSeparator();
    help->addAction(actions[ShowAboutBox]);
    return bar;
}

// A main window has its own place for a menu bar; another widget needs a layout to hold it. A
// plain widget must have its layout before this call, for without one no bar is built.
void NivoActions::installMenuBar(QWidget *window) const
{
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        main->setMenuBar(buildMenuBar(main));
        return;
    }
    if (QLayout *layout = window->layout())
        layout->setMenuBar(buildMenuBar(window));
}

QMenu *NivoActions::buildTrayMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->addAction(actions[UpdateNow]);
    menu->addAction(actions[ShowAllWindows]);
    menu->addAction(actions[Preferences]);
    menu->addSeparator();
    menu->addAction(actions[Quit]);
    return menu;
}

// The caller adds these to its own widget; the list holds the shared actions, not copies.
QList<QAction *> NivoActions::contextActions() const
{
    return {actions[UpdateNow],   actions[ShowCC],      actions[ShowAllWindows],
            actions[Preferences], actions[CloseWindow], actions[Quit]};
}
