#pragma once
#include "Clock.h"

// The wall clock, with timers on the Qt event loop.
class SystemClock : public Clock
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemClock)
public:
    explicit SystemClock(QObject *parent = nullptr) : Clock(parent) {}

    double now() const override;
    void arm(ClockTimer *timer) override;
    void disarm(ClockTimer *timer) override;

protected:
    virtual double speed() const { return 1.0; }
};
