/*
 * Creates the program's parts, connects them, and takes them through start-up, sleep and quit. The
 * constructor does the wiring; awakeFromNib() opens the windows, launches the threads and starts
 * the scan for sources, whose end leads to finishStartUp(), where the three places are loaded and
 * startupFinished is emitted. From then on the schedule drives the fetch cycles, whose signals
 * reach statistics, web content, MQTT and the networks. Quitting saves the readings, then waits in
 * turn for web content, uploads and mails. The flags booted, shutting_down and quitRequested keep
 * late events from acting at the wrong time.
 */
#include "NivoController.h"
#include "AlertWiring.h"
#include "CorruptDataPrompt.h"
#include "DecoderLookupWiring.h"
#include "FetchSchedule.h"
#include "LocationChange.h"
#include "MqttWiring.h"
#include "NetworkWiring.h"
#include "NivoUiHost.h"
#include "SettingsFollower.h"
#include "SpeechReadings.h"
#include "WatchdogController.h"
#include "WeatherFetchCycle.h"
#include "WebContentAdapter.h"
#include "alerts/NivoAlerts.h"
#include "autoUpdate.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/MessagePort.h"
#include "base/NivoBuild.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"
#include "base/ProgramTimer.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "datastore/UnitLabels.h"
#include "imagery/NivoImagery.h"
#include "notify/MailManager.h"
#include "notify/SpeechManager.h"
#include "notify/modem.h"
#include "platform/KeyboardState.h"
#include "platform/PowerMonitor.h"
#include "platform/SecretStore.h"
#include "reports/Journal.h"
#include "reports/StatsManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"
#include "sources/ToolManagerDataLookup.h"
#include "sources/locationLookup.h"
#include "upgradeAssistant.h"
#include "web/NivoWebGen.h"
#include "web/VideoObject.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QSysInfo>
#include <QVersionNumber>

NivoController *NivoController::mainInstance = nullptr;

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}
}   // namespace

// Builds parts that refer to each other through callbacks, some of them before their target
// exists. The callbacks therefore look things up when they are called and test for null where
// needed. The ui may be null here.
NivoController::NivoController(NivoUiHost *uiHost, QObject *parent) : QObject(parent), ui(uiHost)
{
    mainInstance = this;
    booted = false;
    if (KeyboardState::isShiftHeld())
        forceVerboseConsole();
    NSLogVerbose(QStringLiteral("Nivo. Main Controller initialising..."));
    checkSystemVersionOK();
    shutting_down = false;

    // Has to come before settings are read, such as the dock period further down, so that a
    // missing key yields its default.
    settings()->registerStandardDefaults();
    settingsFollower = std::make_unique<SettingsFollower>(
        FollowedParts{
            .store = [this](int index) { return get_Nivodatamanager(index); },
            .updateStats = [this] { updateStats(); },
            .updateDockIcon =
                [this] {
                    if (ui)
                        ui->update_dock_icon();
                },
            .redraw =
                [this] {
                    if (ui)
                        force_redraw();
                },
            .dockPeriod =
                [this](double seconds) {
                    // The dock timer is created further down, so a change of the period that
                    // arrives earlier is passed over.
                    if (dockPicture)
                        dockPicture->start(seconds);
                },
        },
        settings());

    // Fetches the manager at the time of the call. The managers are created in finishStartUp(),
    // and until then this gives null.
    const auto store = [this](int index) { return get_Nivodatamanager(index); };
    cycle = std::make_unique<WeatherFetchCycle>(FetchCycleHost{
        .store = store,
        .isInUse = [this](int index) { return isLocationInUse(index); },
        .locationName = [this](int index) { return getLocationString(index); },
        .conditions = [this](int index) { return get_current_str(index); },
        .setConditions = [this](int index,
                                const QString &text) { set_current_conditions_str(index, text); },
        .unitsLabel = [this](DataSelector selector) { return getUnitsString(selector); },
        .beforeCycle = [this] { firstUpdateDuties(); },
        .grabWebCamFrame = [this] { getWebVideoFrame(); },
        .showStatus = [this](const QString &text) { setStatusBarText(text); },
        .redraw = [this] { force_redraw(); },
        .checkAlerts =
            [this](const Reading &reading) {
                // The alerts are built after the cycle, hence the test.
                if (alertSet)
                    alertSet->checkReading(reading);
            },
    });
    autoUpdateManager = new autoUpdate(this);
    // Queued: the announcement waits for the person, the cycle's end does not.
    connect(
        autoUpdateManager, &autoUpdate::updateAnnounced, this,
        [this](int, const QString &text) { showUpdateAnnouncement(text); }, Qt::QueuedConnection);
    // Until the start-up has finished no location is loaded, so a cycle would store nothing
    // and still count; the first fetch comes 2 seconds after the start-up instead.
    schedule = new FetchSchedule(this);
    connect(schedule, &FetchSchedule::due, this, [this] {
        if (booted && !shutting_down)   // a quit may wait for an upload
            update_weather();
    });
    // Direct slots run in the order in which they were connected, so the controller counts the
    // finished cycle before the web content, connected below, hears of it.
    connect(cycle.get(), &WeatherFetchCycle::cycleFinished, this,
            &NivoController::weatherCycleCompleted);
    StatsManager *stats = StatsManager::sharedInstance();
    stats->setDataManagers(this, [this](int index) { return get_Nivodatamanager(index); });
    connect(cycle.get(), &WeatherFetchCycle::fullReadingChecked, stats,
            &StatsManager::checkForNewRecord);
    // Connected ahead of MQTT and the networks, so the statistics are brought up to date before a
    // reading is sent out.
    connect(cycle.get(), &WeatherFetchCycle::readingStored, this, &NivoController::updateStats);
    webContent = std::make_unique<WebContentAdapter>(
        store, [this](const QString &text) { setStatusBarText(text); });
    connect(cycle.get(), &WeatherFetchCycle::cycleFinished, webContent.get(),
            &WebContentAdapter::cycleFinished);
    // The status bar's text goes back to the build 10 seconds after it was set.
    statusTimer = new ProgramTimer(10, false, this);
    connect(statusTimer, &ProgramTimer::fired, this, &NivoController::showBuildText);
    // Created but not started: waking from sleep starts it, and justWoken() is true for the 300
    // seconds it runs.
    wakeWindow = new ProgramTimer(300, false, this);
    schedule->start();
    dockPicture = new ProgramTimer(settings()->floatForKey(Keys::dockUpdateTime), true, this);
    dockPicture->start();

    alertWays =
        std::make_unique<AlertWiring>([this](int index) { return get_Nivodatamanager(index); },
                                      [this](int index) { return get_current_str(index); });
    // One object fills both parameters, so alertWays has to exist first.
    alertSet = std::make_unique<NivoAlerts>(*alertWays, *alertWays);
    alertSet->init();

    mqtt = std::make_unique<MqttWiring>([this](int index) { return get_Nivodatamanager(index); });
    connect(cycle.get(), &WeatherFetchCycle::readingStored, mqtt.get(), &MqttWiring::readingStored);
    // Publishing waits for startupFinished, when the places are loaded.
    connect(this, &NivoController::startupFinished, mqtt.get(), &MqttWiring::start);
    connect(this, &NivoController::terminating, mqtt.get(), &MqttWiring::stop);
    networks =
        std::make_unique<NetworkWiring>([this](int index) { return get_Nivodatamanager(index); });
    connect(cycle.get(), &WeatherFetchCycle::readingStored, networks.get(),
            &NetworkWiring::readingStored);
    // Unlike MQTT, the networks are not tied to terminating: NivoQuit() gives their uploads time
    // to finish instead.
    connect(this, &NivoController::startupFinished, networks.get(), &NetworkWiring::start);

    // A first run and a changed build both differ from the stored number. The new number is stored
    // at once, and the flag makes firstUpdateDuties() show the release notes one time.
    if (settings()->integerForKey(Keys::buildNumber) != NivoBuild::number()) {
        installed = true;
        settings()->setInteger(NivoBuild::number(), Keys::buildNumber);
    }

    // Attached at the end, when the parts the ui may ask for have been built.
    if (ui)
        ui->attachController(this);

    NSLogVerbose(QStringLiteral("Main Controller initialised."));
    NSLogVerbose(QStringLiteral("Nivo. Running."));
}

NivoController::~NivoController()
{
    myWatchdog.reset();   // joins the watchdog thread before its port goes
    // Leaves the pointer alone if a controller built later has taken it over.
    if (mainInstance == this)
        mainInstance = nullptr;
}

// Gives the first half of a sentence that awakeFromNib() completes with "elcome to Nivostat!***",
// so each text has to end in the letter w. At hour 9 this makes "***Good morning and welcome to
// Nivostat!***". Hours 0 to 4, and values outside the day, reach the last line, with a capital W.
QString NivoController::greetingForHour(int hour)
{
    if (hour >= 5 && hour <= 11)
        return L("***Good morning and w");
    if (hour >= 12 && hour <= 17)
        return L("***Good afternoon and w");
    if (hour >= 18 && hour <= 23)
        return L("***Good evening and w");
    return L("***Good morning. My it's early! W");
}

QString NivoController::buildText()
{
    return NivoBuild::versionText();
}

bool NivoController::checkSystemVersionOK()
{
    NSLogVerbose(QStringLiteral("Checking System Version is Qt 6.4 on Linux or later..."));
    panther = true;
    // Compared as version numbers and not as text, so 6.10 counts as later than 6.4.
    const bool qtOk =
        QVersionNumber::fromString(QString::fromLatin1(qVersion())) >= QVersionNumber(6, 4, 0);
    const bool platformOk = QSysInfo::kernelType() == QLatin1String("linux");
    if (!qtOk || !platformOk) {
        if (ui) {
            ui->runAlert(NivoUiHost::AlertStyle::Critical, L("System Version Too Old."),
                         L("Nivostat requires Qt 6.4 or later on Linux to run."), {L("OK")});
        }
        NSLog(QStringLiteral("System Version Too Old."));
        panther = false;
        return false;
    }
    NSLogVerbose(QStringLiteral("System Version Check OK, running..."));
    return true;
}

// The first part of the start-up, up to the launch of the source scan. It uses the ui without a
// null test, so a program that calls it must have passed one to the constructor.
void NivoController::awakeFromNib()
{
    TimeBaseManager *timeBase = TimeBaseManager::sharedInstance();
    LogManager *log = LogManager::sharedInstance();

    const QString greeting = greetingForHour(timeBase->getCurrentTimeAsDate().time().hour());
    const QString loading = NivoFormat::format(L("Starting %@..."), {NivoBuild::versionText()});
    const QString built = NivoFormat::format(
        QStringLiteral("Build %i, compiled %@ %@."),
        {NivoBuild::number(), QStringLiteral(__TIME__), QStringLiteral(__DATE__)});
    log->init();
    if (settings()->boolForKey(Keys::logWinOpen))
        ui->showLogWindow();
    ui->showBootWindow(LogManager::bootEntries);
    logEntry(loading);
    logDetail(built);

    // Has to run before the image fetchers are launched, because it creates the port that they are
    // given.
    launchWatchdog();
    launchImageFetchers();

    welcome = NivoFormat::format(L("%@elcome to Nivostat!***"), {greeting});
    SpeechManager::register_controller(std::make_unique<SpeechReadings>(
        SpeechPlaces{
            .store = [this](int index) { return get_Nivodatamanager(index); },
            .isInUse = [this](int index) { return isLocationInUse(index); },
            .conditions = [this](int index) { return get_current_str(index); },
            .unitWords = [this](DataSelector selector) { return getUnitsStringSpeech(selector); },
        },
        this));
    showBuildText();

    // Any keyring prompt comes now, at start-up, not in the middle of the first upload.
    if (settings()->boolForKey(Keys::FTPEnabled)) {
        logEntry(L("Reading the upload password from the keyring..."));
        // Both values are dropped after the call; what counts here is that the keyring has been
        // asked.
        QString password;
        QString error;
        SecretStore::readPassword(QString::fromLatin1(SecretStore::ftpAccount), &password, &error);
    }
    logEntry(L("Finding the weather sources..."));
    // Queued, so that the rest of the start-up always runs from the event loop, where a quit
    // can end the program.
    NivoToolManager *tools = NivoToolManager::unscannedInstance();
    // Connected before the scan starts, so its end cannot be missed, and for a single delivery, so
    // a later scan does not run the start-up again.
    connect(tools, &NivoToolManager::scanFinished, this, &NivoController::finishStartUp,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    tools->startScan();
}

// The second part of the start-up. It connects what depends on the scanned sources, loads the
// places, opens the windows and declares the program booted. It can end early in three ways: a
// quit before it began, a disk that cannot be written, or a quit while a place is loading.
void NivoController::finishStartUp()
{
    // The call was queued, so a quit may have come between the end of the scan and this point.
    if (shutting_down)
        return;
    TimeBaseManager *timeBase = TimeBaseManager::sharedInstance();
    NivoToolManager *tools = NivoToolManager::existingInstance();
    tools->launchKicker();
    // The alerts' text messages go to the modem from here on.
    connect(alertWays.get(), &AlertWiring::smsRequested, modem::sharedInstance(), &modem::sendSMS);

    DecoderLookupWiring::connect(
        ToolManagerDataLookup::sharedInstance(), cycle->decoderHandOver(),
        [this] { return justWoken(); }, this);
    MailManager::sharedInstance()->set_controller(
        this, [this](int index) { return get_Nivodatamanager(index); });

    logEntry(L("Setting up locations. Please wait, this can take some time..."));
    locationLookupController = std::make_unique<locationLookup>();
    upgradeAssistant::sharedInstance()->run();

    // On failure the kicker launched above is stopped again and booted stays false, so the
    // schedule's signals start no fetch.
    if (!checkDiskIsWriteable()) {
        const QString title = L("Installation Check");
        const QString text =
            L("Please copy Nivo to your hard drive before running (we would suggest the "
              "'Applications' folder). Nivo is unable to run off a write protected disk.");
        ui->runAlert(NivoUiHost::AlertStyle::Critical, title, text, {L("Quit")});
        NSLogVerbose(title + QStringLiteral(": ") + text);
        tools->quitKicker();
        Q_EMIT startupFailed();
        return;
    }

    // The places read their histories at once; each then starts here in turn.
    const int threads = NivoDataManager::cacheBuildThreadsFor(int(std::size(dataManagers)));
    // A loop of its own, so that the reading of all three histories is under way before init() of
    // the first place is called.
    for (int index = 0; index < 3; ++index) {
        dataManagers[index] = std::make_unique<NivoDataManager>(index, timeBase->clock(), this);
        dataManagers[index]->startCacheBuild(threads);
    }
    for (int index = 0; index < 3; ++index) {
        logEntry(NivoFormat::format(L("Loading Location %i..."), {index + 1}));
        dataManagers[index]->init();
        // init() can lead to askAboutCorruptData(), and choosing Quit there runs NivoQuit() before
        // init() returns. If this happens at index 0, the managers of places 1 and 2 are released
        // without having been initialised.
        if (shutting_down) {   // the person chose to quit over corrupt data
            for (int later = index + 1; later < 3; ++later)
                dataManagers[later].reset();
            return;
        }
    }
    // Created after the places, since it works on their data managers and can ask for a fetch at
    // once.
    locationChanger = std::make_unique<LocationChange>(
        locationLookupController.get(), [this](int index) { return get_Nivodatamanager(index); });
    connect(locationChanger.get(), &LocationChange::weatherUpdateWanted, this,
            &NivoController::update_weather);
    connect(locationChanger.get(), &LocationChange::locationChanged, this, [this] {
        updateStats();
        force_redraw();
    });
    for (int index = 0; index < 3; ++index) {
        if (isLocationInUse(index))
            Journal::setAsideUnreadable(index);
    }
    logEntry(L("Finished loading."));
    logEntry(QString());
    logEntry(welcome);

    schedule->fetchSoon();
    statusTimer->start();

    ui->reopenWindows();
    LogManager::sharedInstance()->closeBootProgressWin();
    // Set before the signal, so that slots of startupFinished, and fetches from here on, find a
    // finished start-up.
    booted = true;
    Q_EMIT startupFinished();
    // A value of 0 means quitting after start-up without waiting for a cycle; values above 0 are
    // handled in weatherCycleCompleted(). Queued, so that this method returns first.
    if (quitAfterCycles == 0)
        QMetaObject::invokeMethod(this, &NivoController::NivoQuit, Qt::QueuedConnection);
}

// The port comes first, because the watchdog is handed a pointer to it. The destructor undoes this
// in the opposite order.
void NivoController::launchWatchdog()
{
    myPort = std::make_unique<MessagePort>();
    connect(myPort.get(), &MessagePort::messageReceived, this, &NivoController::handlePortMessage);
    myWatchdog = std::make_unique<WatchdogController>();
    myWatchdog->launchWatchdog(myPort.get());
}

void NivoController::redrawImageViewer()
{
    ui->redrawImageViewer();
}

int NivoController::getScrollIndex() const
{
    return ui->getScrollIndex();
}

// Closes the current video object before making another, so liveVideoController refers to one
// capture at a time. showLiveVideo() does the same and differs in the argument to run().
void NivoController::getWebVideoFrame()
{
    if (liveVideoController)
        liveVideoController->windowWillClose();
    liveVideoController = new VideoObject(this);
    liveVideoController->setMyController(this);
    liveVideoController->run(true);
}

void NivoController::showLiveVideo()
{
    if (liveVideoController)
        liveVideoController->windowWillClose();
    liveVideoController = new VideoObject(this);
    liveVideoController->setMyController(this);
    liveVideoController->run(false);
}

void NivoController::videoClosing(VideoObject *video)
{
    // An older capture may report its closing when a newer one is already current; the comparison
    // keeps it from clearing the newer pointer.
    if (video == liveVideoController)
        liveVideoController = nullptr;
    video->deleteLater();   // the capture may still be on the stack
}

void NivoController::showCameraAlert(const QString &title, const QString &text)
{
    ui->runAlert(NivoUiHost::AlertStyle::Critical, title, text, {L("OK")});
}

void NivoController::showUpdateAnnouncement(const QString &text)
{
    const QUrl page(settings()->stringForKey(Keys::productPageURL));
    QStringList buttons{L("Later")};
    // Put in front, so the web page is answer 0 and Later becomes answer 1.
    if (page.isValid() && !page.isEmpty())
        buttons.prepend(L("Go to the web page"));
    const int chosen = ui->runAlert(NivoUiHost::AlertStyle::Informational,
                                    L("A new version of Nivostat"), text, buttons);
    // Without a usable page, Later is the single button and is itself answer 0. The test for two
    // buttons keeps that answer from opening a page.
    if (buttons.size() == 2 && chosen == 0 && !ui->isHeadless())
        QDesktopServices::openUrl(page);
}

void NivoController::launchImageFetchers()
{
    NivoImagery *imagery = NivoImagery::sharedInstance();
    imagery->setMyController(this);
    imagery->launchImageFetchers(myPort.get());
}

void NivoController::handlePortMessage(const PortMessage &message)
{
    // The imagery threads' messages arrive here; the watchdog handles its own hello.
    NivoImagery::sharedInstance()->handlePortMessage(message);
}

// Tries a real write in the decoders' working folder instead of asking for permissions. commit()
// also fails if the write before it did, so its result covers both.
bool NivoController::checkDiskIsWriteable()
{
    const QString dir = NivoPaths::decoderWorkingDir();
    QDir().mkpath(dir);
    QSaveFile file(dir + QStringLiteral("/bootdiskcheck"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(L("Disk Test").toUtf8());
    return file.commit();
}

// The common way to the places for this class and for the callbacks given to other parts. It
// returns null for an index outside 0 to 2 and for a place that is not loaded, so callers have to
// test the result.
NivoDataManager *NivoController::get_Nivodatamanager(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex > 2)
        return nullptr;
    return dataManagers[locationIndex].get();
}

int NivoController::get_current_site() const
{
    return cycle->get_current_site();
}

// Labels follow the units of the first place, whichever place is shown. Until that place is
// loaded, 0 is used.
int NivoController::unitsOf(DataSelector selector) const
{
    NivoDataManager *first = get_Nivodatamanager(0);
    return first ? first->get_units(selector) : 0;
}

QString NivoController::getUnitsString(DataSelector selector) const
{
    return UnitLabels::getUnitsString(selector, unitsOf(selector));
}

QString NivoController::getUnitsDeltaString(DataSelector selector) const
{
    return UnitLabels::getUnitsDeltaString(selector, unitsOf(selector));
}

QString NivoController::getUnitsStringSpeech(DataSelector selector) const
{
    return UnitLabels::getUnitsStringSpeech(selector, unitsOf(selector));
}

QString NivoController::getUnitsStringAbs(DataSelector selector) const
{
    return UnitLabels::getUnitsStringAbs(selector, unitsOf(selector));
}

QString NivoController::getLocationString(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex > 2)
        return {};
    return settings()->stringForKey(Keys::Location.ofIndex(locationIndex));
}

bool NivoController::isLocationInUse(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex > 2)
        return false;
    return settings()->boolForKey(Keys::LocationInUse.ofIndex(locationIndex));
}

QString NivoController::get_current_str(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex > 2)
        return {};
    return current_str_retained[locationIndex];
}

void NivoController::set_current_conditions_str(int locationIndex, const QString &text)
{
    if (locationIndex >= 0 && locationIndex <= 2)
        current_str_retained[locationIndex] = text;
}

void NivoController::setStatusBarText(const QString &text)
{
    statusText = text;
    ui->setStatusBarText(text);
    // Restarting the timer gives a new text its full 10 seconds, even if an older one was about to
    // expire.
    statusTimer->start();
}

bool NivoController::justWoken() const
{
    return wakeWindow->isActive();
}

// Sets the text without starting the timer, so the build stays until the next message.
void NivoController::showBuildText()
{
    statusText = buildText();
    ui->setStatusBarText(statusText);
}

void NivoController::update_weather()
{
    cycle->update_weather();
}

void NivoController::updateStats()
{
    StatsManager::sharedInstance()->doStats();
}

void NivoController::force_redraw()
{
    ui->force_redraw();
}

// Runs before each cycle, yet its two parts act once: the installed flag is cleared, and the docs
// version is stored as 2 as soon as the question has been put, whatever the answer.
void NivoController::firstUpdateDuties()
{
    if (installed) {
        ui->displayReleaseNotes();
        installed = false;
    }
    if (settings()->integerForKey(Keys::docsVersion) != 2) {
        checkReadManual();
        settings()->setInteger(2, Keys::docsVersion);
    }
}

void NivoController::weatherCycleCompleted()
{
    ++completedCycles;
    // The count goes up first, so the first check comes after cyclesBetweenChecks finished cycles
    // and not with the first one.
    if (completedCycles % autoUpdate::cyclesBetweenChecks == 0)
        autoUpdateManager->checkForUpdate();
    // Queued, because this slot is the first to hear of the finished cycle. The web content's slot
    // then runs before the quit, which can wait for the work it began.
    if (quitAfterCycles > 0 && completedCycles >= quitAfterCycles)
        QMetaObject::invokeMethod(this, &NivoController::NivoQuit, Qt::QueuedConnection);
}

void NivoController::checkReadManual()
{
    // The first fetch goes on while the question waits for its answer.
    QPointer<NivoController> self(this);
    ui->askLater(NivoUiHost::AlertStyle::Informational, L("Welcome To Nivostat"),
                 L("Welcomestring"), {L("Yes"), L("No")}, [self](int answer) {
                     if (self && answer == 0)
                         self->ui->displayManual();
                 });
}

// The signals are connected before the monitor starts, so an early one is not lost. A monitor that
// cannot start is logged and otherwise leaves the program as it is.
void NivoController::watchPower(PowerMonitor *monitor)
{
    connect(monitor, &PowerMonitor::aboutToSleep, this, &NivoController::do_sleep);
    connect(monitor, &PowerMonitor::wokeUp, this, &NivoController::do_awake);
    QString problem;
    if (!monitor->start(&problem)) {
        logEntry(NivoFormat::format(L("Sleep and wake notifications are not available (%@); "
                                      "Nivo runs on without them."),
                                    {problem}));
    }
}

void NivoController::do_sleep()
{
    if (mainInstance)
        mainInstance->do_sleep_instance();
}

void NivoController::do_awake()
{
    if (mainInstance)
        mainInstance->do_awake_instance();
}

void NivoController::do_sleep_instance()
{
    logWarning(L("***WARNING*** This Mac\u2122 is going to sleep, Nivo will not issue any email "
                 "alerts."));
    NSLogVerbose(QStringLiteral("NivoController:do_sleep called"));
    // A value other than 0 also marks that a sleep was announced, which do_awake_instance() tests.
    // It is noted before the saving, so the time spent saving counts as sleep.
    sleep_time = TimeBaseManager::sharedInstance()->getCurrentTimeAsIntervalSinceReferenceDate();
    // The machine may not wake again: what was recorded is on disk before it sleeps.
    if (const int unsaved = saveAndWait(); unsaved > 0) {
        logError(NivoFormat::format(
            L("***ERROR*** %i readings could not be saved to disk before the sleep; they stay in "
              "memory and are saved later."),
            {unsaved}));
    }
}

// Works out how long the machine slept and brings the places and the schedule up to date. Clearing
// sleep_time at the end makes a second wake signal for the same sleep do nothing.
void NivoController::do_awake_instance()
{
    if (sleep_time == 0)
        return;
    TimeBaseManager *timeBase = TimeBaseManager::sharedInstance();
    // From here justWoken() tells the decoder lookups that the wake is recent.
    wakeWindow->start();
    ToolManagerDataLookup::sharedInstance()->killAnyDecoders();
    const double asleep = timeBase->getCurrentTimeAsIntervalSinceReferenceDate() - sleep_time;
    // One update is reckoned for every 900 seconds, with fractions cut off. A sleep of 2000
    // seconds is reported as 33 minutes and 2 missed updates; 899 seconds count as none missed,
    // and the places are not initialised again.
    if (asleep < 900) {
        logEntry(NivoFormat::format(L("Nivo was asleep for %i seconds and missed no updates."),
                                    {qint64(asleep)}));
    } else {
        logEntry(NivoFormat::format(
            L("Nivo was asleep for %i minutes and missed %i updates. Re-initializing."),
            {qint64(asleep / 60), qint64(asleep / 900)}));
        for (auto &manager : dataManagers) {
            if (manager)
                manager->initLocation();
        }
        logEntry(L("Locations re-initialized."));
    }
    // Done after short and long sleeps alike: the schedule starts over from now, and a fetch
    // follows soon.
    schedule->start();
    schedule->fetchSoon();
    sleep_time = 0;
}

NivoController::CorruptDataAnswer NivoController::askAboutCorruptData(int locationNumber, int month,
                                                                      int year)
{
    const CorruptDataAnswer answer = CorruptDataPrompt::ask(ui, locationNumber, month, year);
    if (answer == CorruptDataAnswer::Quit) {
        // The person will restore the files: nothing is written and nothing restarts us.
        NSLog(QStringLiteral("Quitting on the corrupt data alert."));
        // Set before NivoQuit(), which may already pass the status on to the event loop. The
        // answer is still returned afterwards, so the caller goes on running for a while.
        exit_status = 1;
        NivoQuit();
    }
    return answer;
}

// Returns to its caller: QCoreApplication::exit() only tells the event loop to end, so code after
// a call to this method still runs.
void NivoController::fatalStop(const QString &alertText)
{
    ui->runAlert(NivoUiHost::AlertStyle::Critical, L("Fatal Error."), alertText, {L("OK")});
    exit_status = 1;
    NivoQuit();
}

// Stops the parts that need no waiting. It asks for existing instances of the journal, the tool
// manager and the modem, so that quitting does not create one just to stop it. The shutting_down
// flag is set first, since fetches and the rest of the start-up depend on it.
void NivoController::applicationShouldTerminate()
{
    shutting_down = true;
    if (Journal *journal = Journal::existingInstance())
        journal->doQuit();
    if (NivoToolManager *tools = NivoToolManager::existingInstance()) {
        tools->stopScan();   // a quit during start-up does not wait for slow decoders
        tools->quitKicker();
    }
    ui->resetDockIcon();
    if (modem *smsModem = modem::existingInstance())
        smsModem->quit();
    Q_EMIT terminating();
}

// Can be asked for from several places, among them the corrupt data question, a fatal stop and the
// cycle limit; the first request counts. Readings are saved before the waiting for the network
// begins. The exit status is read when the exit happens, at the end of the chain.
void NivoController::NivoQuit()
{
    if (quitRequested)
        return;
    quitRequested = true;
    NSLogVerbose(QStringLiteral("Nivo is quitting now."));
    applicationShouldTerminate();
    if (saveLocationsForQuit() != 0)
        exit_status = 1;
    // Mails still on their way (the upload's own among them) are given their time limit.
    const auto finishMails = [this] {
        if (MailManager::sharedInstance()->finishBeforeQuit(
                [this] { QCoreApplication::exit(exit_status); }))
            return;
        QCoreApplication::exit(exit_status);
    };
    // Then the weather networks' uploads under way, each within its time limit.
    const auto finishUploads = [this, finishMails] {
        if (networks->finishBeforeQuit(finishMails))
            return;
        finishMails();
    };
    // The start of the chain: web content first, since its upload can still send a mail, then the
    // networks, then the mails.
    if (webContent->finishBeforeQuit(finishUploads))
        return;
    finishUploads();
}

// Asks the loaded places to save before it waits for the first of them, so the saves can overlap.
// Returns how many readings are still not on disk, added up over the places. Used before a sleep,
// where they can be saved later, and at quit, where they are lost.
int NivoController::saveAndWait()
{
    for (auto &manager : dataManagers) {
        if (manager)
            manager->saveDataSet();
    }
    int unsaved = 0;
    for (auto &manager : dataManagers) {
        if (!manager)
            continue;
        manager->waitForSaves();
        unsaved += manager->unsavedReadingCount();
    }
    return unsaved;
}

// Returns 1 when readings were lost. NivoQuit() then sets the exit status to 1 but does not reset
// it on 0, so a status set earlier by fatalStop() is kept.
int NivoController::saveLocationsForQuit()
{
    const int unsaved = saveAndWait();
    if (unsaved == 0)
        return 0;
    logError(unsaved == 1
                 ? L("***ERROR*** 1 reading could not be saved to disk and is lost.")
                 : NivoFormat::format(
                       L("***ERROR*** %i readings could not be saved to disk and are lost."),
                       {unsaved}));
    return 1;
}
