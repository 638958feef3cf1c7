#pragma once
#include "ClockTimer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <memory>

class Clock;

// The program's one source of "now" and the owner of its timers, each in a named field with
// one start and one stop operation. Every timer reports through its own signal.
class TimeBaseManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeBaseManager)
public:
    static TimeBaseManager *sharedInstance();
    static void resetSharedInstance();
    explicit TimeBaseManager(QObject *parent = nullptr);
    ~TimeBaseManager() override;

    // Replaces the clock; call before any timer is started.
    void setClock(std::unique_ptr<Clock> newClock);
    Clock *clock() const { return theClock.get(); }

    // Starts the fetch schedule and the dock picture's timer (every dockSeconds).
    void init(double dockSeconds);

    double getCoreCurrentTimeSinceReferenceDate() const;
    double getCurrentTimeAsIntervalSinceReferenceDate() const;
    QDateTime getCurrentTimeAsDate() const;
    QDateTime getCurrentTimeAsCalendarDate() const;
    static int getUpdateSeconds() { return 900; }

    void timebase_tick_get_weather();
    void setup_initial_fetch_timer(int unused);
    void reset_fetch_timer();
    void update_dock_update_timer(double seconds);
    void send_weather_data();
    void setupStatusBarUpdateTimer();
    void start_quit_timer();
    void startUploadPollTimer();
    void stopUploadPollTimer();
    void startFTPTestPollTimer();
    void stopFTPTestPollTimer();
    void startSMSPollTimer();
    void stopSMSPollTimer();
    void startJournalAutosaveTimer();
    void startWebGenTimer();
    void setImageryAnimationTimer(double seconds);
    void stopImageryAnimationTimer();
    void setupWDKickTimer();
    void startLookupProgressTimer();
    void stopLookupProgressTimer();
    void startJustWokenUpTimer();
    void wakeUpTimerExpired();
    bool isWakeUpTimerRunning() const;

Q_SIGNALS:
    void getWeatherTick();   // after the empty log entry; the controller runs update_weather
    void dockIconTick();
    void weatherIsReady();
    void statusBarExpired();
    void quitTimerFired();
    void uploadPollTick();
    void ftpTestPollTick();
    void smsPollTick();
    void journalAutosaveTick();
    void webGenTick();
    void imageryAnimationTick();
    void watchdogKickTick();
    void lookupProgressTick();

private:
    QPointer<ClockTimer> makeTimer(double seconds, bool repeats, void (TimeBaseManager::*action)());
    static void invalidate(QPointer<ClockTimer> &timer);

    std::unique_ptr<Clock> theClock;

    QPointer<ClockTimer> get_weather_timer;
    QPointer<ClockTimer> initial_fetch_timer;
    QPointer<ClockTimer> update_dock_icon_timer;
    QPointer<ClockTimer> weather_is_ready_timer;
    QPointer<ClockTimer> statusbarUpdateTimer;
    QPointer<ClockTimer> quit_timer;
    QPointer<ClockTimer> FTPUploadPollTimer;
    QPointer<ClockTimer> FTPTestPollTimer;
    QPointer<ClockTimer> SMSPollTimer;
    QPointer<ClockTimer> journalAutosaveTimer;
    QPointer<ClockTimer> webGenTimer;
    QPointer<ClockTimer> imageryAnimationTimer;
    QPointer<ClockTimer> WDKickTimer;
    QPointer<ClockTimer> lookupProgressTimer;
    QPointer<ClockTimer> wakeUpTimer;
};
