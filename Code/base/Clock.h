#pragma once
#include <QObject>

class ClockTimer;

// The source of "now" and the scheduler of every program timer (ProgramTimer); swapped for a manual
// or scaled clock in tests and simulated runs.
class Clock : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Clock)
public:
    explicit Clock(QObject *parent = nullptr) : QObject(parent) {}

    // Seconds since 2001-01-01 00:00:00 UTC.
    virtual double now() const = 0;
    virtual void arm(ClockTimer *timer) = 0;
    virtual void disarm(ClockTimer *timer) = 0;
};
