#include "TimeBaseManager.h"
#include "LogManager.h"
#include "NivoTime.h"
#include "SharedServices.h"
#include "SystemClock.h"

TimeBaseManager *TimeBaseManager::sharedInstance()
{
    return SharedInstance<TimeBaseManager>::get();
}

void TimeBaseManager::resetSharedInstance()
{
    SharedInstance<TimeBaseManager>::reset();
}

TimeBaseManager::TimeBaseManager(QObject *parent)
    : QObject(parent), theClock(std::make_unique<SystemClock>())
{}

TimeBaseManager::~TimeBaseManager()
{
    // The timers talk to the clock as they go, so they go first.
    qDeleteAll(findChildren<ClockTimer *>(Qt::FindDirectChildrenOnly));
}

void TimeBaseManager::setClock(std::unique_ptr<Clock> newClock)
{
    qDeleteAll(findChildren<ClockTimer *>(Qt::FindDirectChildrenOnly));
    theClock = std::move(newClock);
}

QPointer<ClockTimer> TimeBaseManager::makeTimer(double seconds, bool repeats,
                                                void (TimeBaseManager::*action)())
{
    auto *timer = new ClockTimer(theClock.get(), seconds, repeats, this);
    connect(timer, &ClockTimer::fired, this, [this, timer, action, repeats] {
        if (!repeats)
            timer->deleteLater();
        (this->*action)();
    });
    timer->start();
    return timer;
}

void TimeBaseManager::invalidate(QPointer<ClockTimer> &timer)
{
    if (timer) {
        timer->invalidate();
        timer->deleteLater();
    }
    timer.clear();
}

void TimeBaseManager::init(double dockSeconds)
{
    get_weather_timer =
        makeTimer(getUpdateSeconds(), true, &TimeBaseManager::timebase_tick_get_weather);
    update_dock_icon_timer = makeTimer(dockSeconds, true, &TimeBaseManager::dockIconTick);
}

double TimeBaseManager::getCoreCurrentTimeSinceReferenceDate() const
{
    return theClock->now();
}

double TimeBaseManager::getCurrentTimeAsIntervalSinceReferenceDate() const
{
    return theClock->now();
}

QDateTime TimeBaseManager::getCurrentTimeAsDate() const
{
    return NivoTime::toDateTime(theClock->now());
}

QDateTime TimeBaseManager::getCurrentTimeAsCalendarDate() const
{
    QDateTime local = NivoTime::toDateTime(theClock->now());
    const QTime t = local.time();
    local.setTime(QTime(t.hour(), t.minute(), t.second()));
    return local;
}

void TimeBaseManager::timebase_tick_get_weather()
{
    LogManager::sharedInstance()->do_log_entry(QString());
    Q_EMIT getWeatherTick();
}

void TimeBaseManager::setup_initial_fetch_timer(int)
{
    initial_fetch_timer = makeTimer(2, false, &TimeBaseManager::timebase_tick_get_weather);
}

void TimeBaseManager::reset_fetch_timer()
{
    invalidate(get_weather_timer);
    get_weather_timer =
        makeTimer(getUpdateSeconds(), true, &TimeBaseManager::timebase_tick_get_weather);
}

void TimeBaseManager::update_dock_update_timer(double seconds)
{
    invalidate(update_dock_icon_timer);
    update_dock_icon_timer = makeTimer(seconds, true, &TimeBaseManager::dockIconTick);
}

void TimeBaseManager::send_weather_data()
{
    weather_is_ready_timer = makeTimer(0.1, false, &TimeBaseManager::weatherIsReady);
}

void TimeBaseManager::setupStatusBarUpdateTimer()
{
    invalidate(statusbarUpdateTimer);
    statusbarUpdateTimer = makeTimer(10, false, &TimeBaseManager::statusBarExpired);
}

void TimeBaseManager::start_quit_timer()
{
    quit_timer = makeTimer(2, false, &TimeBaseManager::quitTimerFired);
}

void TimeBaseManager::startUploadPollTimer()
{
    stopUploadPollTimer();
    FTPUploadPollTimer = makeTimer(0.2, true, &TimeBaseManager::uploadPollTick);
}

void TimeBaseManager::stopUploadPollTimer()
{
    invalidate(FTPUploadPollTimer);
}

void TimeBaseManager::startFTPTestPollTimer()
{
    stopFTPTestPollTimer();
    FTPTestPollTimer = makeTimer(0.3, true, &TimeBaseManager::ftpTestPollTick);
}

void TimeBaseManager::stopFTPTestPollTimer()
{
    invalidate(FTPTestPollTimer);
}

void TimeBaseManager::startSMSPollTimer()
{
    stopSMSPollTimer();
    SMSPollTimer = makeTimer(1, true, &TimeBaseManager::smsPollTick);
}

void TimeBaseManager::stopSMSPollTimer()
{
    invalidate(SMSPollTimer);
}

void TimeBaseManager::startJournalAutosaveTimer()
{
    journalAutosaveTimer = makeTimer(20, true, &TimeBaseManager::journalAutosaveTick);
}

void TimeBaseManager::startWebGenTimer()
{
    webGenTimer = makeTimer(2, false, &TimeBaseManager::webGenTick);
}

void TimeBaseManager::setImageryAnimationTimer(double seconds)
{
    invalidate(imageryAnimationTimer);
    imageryAnimationTimer = makeTimer(seconds, true, &TimeBaseManager::imageryAnimationTick);
}

void TimeBaseManager::stopImageryAnimationTimer()
{
    invalidate(imageryAnimationTimer);
}

void TimeBaseManager::setupWDKickTimer()
{
    WDKickTimer = makeTimer(10, true, &TimeBaseManager::watchdogKickTick);
}

void TimeBaseManager::startLookupProgressTimer()
{
    lookupProgressTimer = makeTimer(0.3, true, &TimeBaseManager::lookupProgressTick);
}

void TimeBaseManager::stopLookupProgressTimer()
{
    invalidate(lookupProgressTimer);
}

void TimeBaseManager::startJustWokenUpTimer()
{
    wakeUpTimer = makeTimer(300, false, &TimeBaseManager::wakeUpTimerExpired);
}

void TimeBaseManager::wakeUpTimerExpired()
{
    invalidate(wakeUpTimer);
}

bool TimeBaseManager::isWakeUpTimerRunning() const
{
    return wakeUpTimer && wakeUpTimer->isValid();
}
