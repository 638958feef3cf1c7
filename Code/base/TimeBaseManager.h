#pragma once
#include <QDateTime>
#include <QObject>
#include <memory>

class Clock;

// The program's one source of "now": its clock, swapped for a manual or scaled one in tests
// and simulated runs. The subsystems' timers (ProgramTimer) are scheduled through it.
class TimeBaseManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimeBaseManager)
public:
    static TimeBaseManager *sharedInstance();
    static void resetSharedInstance();
    explicit TimeBaseManager(QObject *parent = nullptr);
    ~TimeBaseManager() override;

    // Replaces the clock; call before any timer is started (a timer on the old clock stops).
    void setClock(std::unique_ptr<Clock> newClock);
    Clock *clock() const { return theClock.get(); }

    double getCoreCurrentTimeSinceReferenceDate() const;
    double getCurrentTimeAsIntervalSinceReferenceDate() const;
    QDateTime getCurrentTimeAsDate() const;
    QDateTime getCurrentTimeAsCalendarDate() const;
    static int getUpdateSeconds() { return 900; }

private:
    std::unique_ptr<Clock> theClock;
};
