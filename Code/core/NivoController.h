#pragma once
#include "datastore/DataSelector.h"
#include "datastore/DataStoreHost.h"
#include "imagery/ImageryHost.h"
#include "web/VideoHost.h"

#include <QObject>
#include <QString>
#include <memory>

class AlertWiring;
class FetchSchedule;
class MessagePort;
class MqttWiring;
class NetworkWiring;
class NivoAlerts;
class NivoDataManager;
class WeatherFetchCycle;
class NivoUiHost;
class PowerMonitor;
class ProgramTimer;
class SettingsFollower;
class WatchdogController;
class WebContentAdapter;
class LocationChange;
class locationLookup;
struct PortMessage;

// The program's main controller: runs construction and the start-up sequence, reacts to sleep
// and wake, and shuts down in order. One instance lives for the whole run.
class autoUpdate;

class NivoController final : public QObject,
                             public DataStoreHost,
                             public ImageryHost,
                             public VideoHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoController)
public:
    // Construction steps; the windows are not connected yet.
    explicit NivoController(NivoUiHost *ui, QObject *parent = nullptr);
    ~NivoController() override;

    // The start-up sequence, once the windows exist. It goes on from the event loop when the
    // decoders have answered and ends with startupFinished, or with startupFailed when the
    // program must end (the folder beside the decoders is not writable). A quit asked for in
    // the meantime ends it where it stands.
    void awakeFromNib();

    static NivoController *main_controller() { return mainInstance; }
    // Sleep and wake notifications; where the machine has none, the program runs on without.
    void watchPower(PowerMonitor *monitor);
    static void do_sleep();
    static void do_awake();
    static QString greetingForHour(int hour);
    static QString buildText();   // "Nivo Build %i %@ %@"

    NivoDataManager *get_Nivodatamanager(int locationIndex) const;
    QString getLocationString(int locationIndex) const override;
    bool isLocationInUse(int locationIndex) const override;
    QString currentConditions(int locationIndex) const override
    {
        return get_current_str(locationIndex);
    }
    CorruptDataAnswer askAboutCorruptData(int locationNumber, int month, int year) override;
    void fatalStop(const QString &alertText) override;
    NivoDataManager *imageryDataManager(int locationIndex) const override
    {
        return get_Nivodatamanager(locationIndex);
    }
    void redrawImageViewer() override;
    int getScrollIndex() const override;

    // One camera frame for the web pages; an open capture (a live window too) ends first.
    void getWebVideoFrame();
    // The camera watched live; its frames come through liveVideo()'s pictureChanged.
    void showLiveVideo();
    VideoObject *liveVideo() const { return liveVideoController; }
    void videoClosing(VideoObject *video) override;
    void showCameraAlert(const QString &title, const QString &text) override;
    int get_current_site() const;
    QString get_current_str(int locationIndex) const;
    void set_current_conditions_str(int locationIndex, const QString &text);
    bool areWeBooted() const { return booted; }
    bool shuttingDown() const { return shutting_down; }
    bool isPanther() const { return panther; }
    bool isInstalled() const { return installed; }
    NivoUiHost *uiHost() const { return ui; }
    locationLookup *get_location_lookup() const { return locationLookupController.get(); }
    // Changing and forgetting places; made with the data managers at start-up.
    LocationChange *locationChange() const { return locationChanger.get(); }
    MessagePort *getMainThreadPort() const { return myPort.get(); }
    WatchdogController *watchdog() const { return myWatchdog.get(); }

    void setStatusBarText(const QString &text);
    void showBuildText();
    const QString &statusBarText() const { return statusText; }

    // Labels after a value in the user's units (the units of location 1).
    QString getUnitsString(DataSelector selector) const;
    QString getUnitsDeltaString(DataSelector selector) const;
    QString getUnitsStringSpeech(DataSelector selector) const;
    QString getUnitsStringAbs(DataSelector selector) const;

    // Starts a weather cycle unless one runs.
    void update_weather();
    void menuUpdateNow() { update_weather(); }
    WeatherFetchCycle *fetchCycle() const { return cycle.get(); }
    // The fetch every 15 minutes and the one soon after the start-up and each wake.
    FetchSchedule *fetchSchedule() const { return schedule; }
    // The dock picture's timer, every dockUpdateTime seconds.
    ProgramTimer *dockTimer() const { return dockPicture; }
    // Within 5 minutes of a wake (decoders that time out then send no administrative mail).
    bool justWoken() const;
    // The alerts of every place and the custom rules.
    NivoAlerts *alerts() const { return alertSet.get(); }
    AlertWiring *alertWiring() const { return alertWays.get(); }
    // The release notes after a new build, the manual offer once (the first weather update).
    void firstUpdateDuties();
    void force_redraw();
    // The statistics built afresh for their window (after each reading and when asked).
    void updateStats();
    void weatherCycleCompleted();
    // Quit in order after this many completed cycles (-1: never; 0: right after start-up).
    void setQuitAfterCycles(int cycles) { quitAfterCycles = cycles; }

    bool checkDiskIsWriteable();
    bool checkSystemVersionOK();
    void applicationShouldTerminate();
    void NivoQuit();
    // The status the program ends with: 0, or 1 after a quit on corrupt data, a fatal data error
    // or with readings that could not be saved.
    int exitStatus() const { return exit_status; }

Q_SIGNALS:
    void startupFinished();
    void startupFailed();
    void terminating();

private:
    int unitsOf(DataSelector selector) const;   // the units type of location 1
    void finishStartUp();                       // the steps after the decoder scan
    void launchWatchdog();
    void launchImageFetchers();
    void showUpdateAnnouncement(const QString &text);
    void handlePortMessage(const PortMessage &message);
    void checkReadManual();
    void do_sleep_instance();
    void do_awake_instance();
    // Saves every location once more; the exit status: 1 when readings could not be saved.
    int saveLocationsForQuit();
    // Saves every location and waits for the writes; the readings still not on disk.
    int saveAndWait();

    static NivoController *mainInstance;

    NivoUiHost *ui = nullptr;   // not owned
    std::unique_ptr<MessagePort> myPort;
    autoUpdate *autoUpdateManager = nullptr;      // child
    VideoObject *liveVideoController = nullptr;   // child, while a capture runs
    std::unique_ptr<WatchdogController> myWatchdog;
    std::unique_ptr<locationLookup> locationLookupController;
    std::unique_ptr<LocationChange> locationChanger;
    std::unique_ptr<NivoDataManager> dataManagers[3];
    std::unique_ptr<WeatherFetchCycle> cycle;
    FetchSchedule *schedule = nullptr;     // child
    ProgramTimer *dockPicture = nullptr;   // child
    ProgramTimer *statusTimer = nullptr;   // child
    ProgramTimer *wakeWindow = nullptr;    // child
    std::unique_ptr<AlertWiring> alertWays;
    std::unique_ptr<NivoAlerts> alertSet;   // uses alertWays: goes first
    std::unique_ptr<WebContentAdapter> webContent;
    std::unique_ptr<SettingsFollower> settingsFollower;
    std::unique_ptr<MqttWiring> mqtt;
    std::unique_ptr<NetworkWiring> networks;
    QString statusText;
    QString welcome;   // built as the start-up begins, logged as it ends
    QString current_str_retained[3];
    int completedCycles = 0;
    int quitAfterCycles = -1;
    double sleep_time = 0;
    bool booted = false;
    bool shutting_down = false;
    bool panther = false;
    bool installed = false;
    bool quitRequested = false;
    int exit_status = 0;
};
