#include "ClockTimer.h"
#include "Clock.h"

ClockTimer::ClockTimer(Clock *owningClock, double interval, bool repeats, QObject *parent)
    : QObject(parent), clock(owningClock), intervalSeconds(interval), repeating(repeats)
{}

ClockTimer::~ClockTimer()
{
    invalidate();
}

void ClockTimer::start()
{
    if (valid)
        clock->disarm(this);
    valid = true;
    clock->arm(this);
}

void ClockTimer::invalidate()
{
    if (!valid)
        return;
    valid = false;
    clock->disarm(this);
}

void ClockTimer::fire()
{
    if (!valid)
        return;
    if (!repeating)
        invalidate();
    Q_EMIT fired();
}
