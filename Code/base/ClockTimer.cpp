/*
 * Passes a clock's ticks on as fired() for as long as the timer is valid, arming and disarming
 * itself with that clock.
 */
#include "ClockTimer.h"
#include "Clock.h"

ClockTimer::ClockTimer(Clock *owningClock, double interval, bool repeats, QObject *parent)
    : QObject(parent), clock(owningClock), intervalSeconds(interval), repeating(repeats)
{
    if (clock) {
        connect(clock, &QObject::destroyed, this, [this] {
            valid = false;
            real.stop();
        });
    }
}

ClockTimer::~ClockTimer()
{
    invalidate();
}

void ClockTimer::start()
{
    invalidate();
    if (!clock)
        return;
    valid = true;
    clock->arm(this);
}

void ClockTimer::invalidate()
{
    if (!valid)
        return;
    valid = false;
    if (clock)
        clock->disarm(this);
}

void ClockTimer::fire()
{
    if (!valid)
        return;
    // A one-shot ends before the signal goes out, so a slot may call start() again without that
    // being undone.
    if (!repeating)
        invalidate();
    Q_EMIT fired();
}
