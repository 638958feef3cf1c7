#pragma once
#include "core/NivoUiHost.h"

#include <QObject>
#include <QUrl>
#include <memory>

class ApplicationIcon;
class BootWindow;
class ConditionsWindow;
class DBManagement;
class ControllerViewSource;
class DataExport;
class JournalWindow;
class QueryDialog;
class StatsWindow;
class FloaterWindow;
class LiveVideoWindow;
class LogWindow;
class NivoImageViewer;
class NivoActions;
class PresentationWindows;
class PreferencesWindow;

// The window side of the controller for a run with a display.
class WidgetUiHost final : public QObject, public NivoUiHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WidgetUiHost)
public:
    explicit WidgetUiHost(QObject *parent = nullptr);
    ~WidgetUiHost() override;

    bool isHeadless() const override { return false; }
    int runAlert(AlertStyle style, const QString &title, const QString &text,
                 const QStringList &buttons) override;
    void askLater(AlertStyle style, const QString &title, const QString &text,
                  const QStringList &buttons, std::function<void(int)> answered) override;
    void showLogWindow() override;
    void showBootWindow(int progressMaximum) override;
    void setStatusBarText(const QString &text) override;
    void reopenWindows() override;
    void displayReleaseNotes() override;
    void displayManual() override;
    void resetDockIcon() override;
    void update_dock_icon() override;
    void attachController(NivoController *controller) override;
    void force_redraw() override;
    int getScrollIndex() const override;
    void redrawImageViewer() override;

    void showCC();
    void showFloater();
    void showImageViewer();
    void showLiveVideo();
    // Window > Data Management.
    void showDBManagement();
    DBManagement *dbManagement() const { return DBManager.get(); }
    // The statistics, query, journal and export windows, each made when first shown.
    void showStats();
    void showQuery();
    void showJournal();
    void showExport();
    StatsWindow *statsWindow() const { return statsWin.get(); }
    QueryDialog *queryDialog() const { return queryWin.get(); }
    JournalWindow *journalWindow() const { return journalWin.get(); }
    DataExport *dataExport() const { return exportWin.get(); }
    // Edit > Preferences: the one preferences window of the run.
    void showPrefs();
    PreferencesWindow *preferencesWindow() const { return prefsWin.get(); }
    // Brings every open window to the front, and the floating window back.
    void showAllWindows();
    void displayTechManual();
    void displayLicense();
    // Help > Report a Problem: a new mail to problemReportAddress; the menu item is there only
    // while that address is set.
    void debugDoReport();
    static QUrl problemReportMail();
    // The build, the version and a line of credits.
    void showAboutBox();
    static QString aboutText();
    // Opens a document of the resources' Documents folder in the desktop's viewer; false (and
    // a log entry) when it is not there.
    static bool openDocument(const QString &fileName);
    static QString documentPath(const QString &fileName);

    // Every menu command; a window made here gets its menu bar with actions()->installMenuBar.
    NivoActions *actions() const { return menuActions.get(); }
    ControllerViewSource *viewSource() const { return source.get(); }
    ApplicationIcon *applicationIcon() const { return icon.get(); }
    LogWindow *logWindow() const { return logWin.get(); }
    BootWindow *bootWindow() const { return bootWin.get(); }
    ConditionsWindow *conditionsWindow() const { return CCWin.get(); }
    FloaterWindow *floaterWindow() const { return floaterWin.get(); }
    // The graph windows and control panels, their show actions and navigation.
    PresentationWindows *presentationWindows() const { return graphs.get(); }

private:
    void followReportAddress();

    std::unique_ptr<NivoActions> menuActions;
    std::unique_ptr<ControllerViewSource> source;
    std::unique_ptr<ApplicationIcon> icon;
    std::unique_ptr<LogWindow> logWin;
    std::unique_ptr<BootWindow> bootWin;
    std::unique_ptr<ConditionsWindow> CCWin;
    std::unique_ptr<FloaterWindow> floaterWin;
    std::unique_ptr<PresentationWindows> graphs;
    std::unique_ptr<NivoImageViewer> imageViewer;   // made when first shown
    std::unique_ptr<LiveVideoWindow> liveVideo;     // made when first shown
    std::unique_ptr<DBManagement> DBManager;        // made when first shown
    std::unique_ptr<StatsWindow> statsWin;          // made when first shown
    std::unique_ptr<QueryDialog> queryWin;          // made when first shown
    std::unique_ptr<JournalWindow> journalWin;      // made when first shown
    std::unique_ptr<DataExport> exportWin;          // made when first shown
    std::unique_ptr<PreferencesWindow> prefsWin;    // made when first shown
    NivoController *controller = nullptr;           // not owned
    QString statusText;
};
