#pragma once
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <array>

class QMenu;
class QMenuBar;
class QWidget;

// Every command of the menus, one QAction each, shared by every window's menu bar, the tray
// menu and the floating window's context menu. An action whose window is not part of the
// program yet stays disabled until its owner connects it with hook().
class NivoActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoActions)
public:
    enum Id
    {
        UpdateNow,
        Print,
        CloseWindow,
        Quit,
        Preferences,
        ShowLog,
        ShowCC,
        ShowFloater,
        ShowImageViewer,
        ShowStats,
        ShowQuery,
        ShowJournal,
        ShowExport,
        ShowVControlPanel,
        ShowHControlPanel,
        ShowLiveVideo,
        ShowAllWindows,
        ShowGraphTemp,
        ShowGraphDew,
        ShowGraphWindchill,
        ShowGraphPressure,
        ShowGraphWindspeed,
        ShowGraphWinddirection,
        ShowGraphPrecipitation,
        ShowGraphCPrecipitation,
        ShowGraphRH,
        ScrollBack,   // the scroll tags 1-6, in their order
        ScrollBackMore,
        ScrollToOldest,
        ScrollForward,
        ScrollForwardMore,
        ScrollToNow,
        SaveWindowPositions1,   // tags 1-5, in their order
        SaveWindowPositions2,
        SaveWindowPositions3,
        SaveWindowPositions4,
        SaveWindowPositions5,
        RestoreWindowPositions1,
        RestoreWindowPositions2,
        RestoreWindowPositions3,
        RestoreWindowPositions4,
        RestoreWindowPositions5,
        RestoreDefaultWindowPositions,
        DisplayManual,
        DisplayTechManual,
        DisplayReleaseNotes,
        DisplayLicense,
        DebugDoReport,
        ShowAboutBox,
        ShowDataManagement,
        GenerateTestArchive,   // shown only with Shift held at start
        ActionCount
    };

    explicit NivoActions(QObject *parent = nullptr);

    QAction *action(Id id) const { return actions[id]; }
    QList<QAction *> all() const;
    // The tag a menu item hands its target: the scroll tag 1-6, the position set 1-5, else 0.
    static int tag(Id id);

    // Connects an action to its target and enables it.
    template <typename Receiver, typename Slot> void hook(Id id, Receiver *receiver, Slot slot)
    {
        connect(actions[id], &QAction::triggered, receiver, slot);
        setHooked(id);
    }

    // A menu bar of the shared actions, owned by the window; put in the window's layout.
    QMenuBar *buildMenuBar(QWidget *window) const;
    void installMenuBar(QWidget *window) const;
    // The tray's short menu: update now, show the windows, preferences, quit.
    QMenu *buildTrayMenu(QWidget *parent = nullptr) const;
    // What a window without a menu bar offers on a right click.
    QList<QAction *> contextActions() const;

private:
    void setHooked(Id id);
    QAction *make(Id id, const QString &text, const char *name,
                  QKeySequence::StandardKey key = QKeySequence::UnknownKey);

    std::array<QAction *, ActionCount> actions{};   // children of this object
};
