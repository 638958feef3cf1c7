/*
 * Adds scaled monotonic time to the start: at rate 60, ten real seconds advance now() by 600.
 */
#include "ScaledClock.h"

ScaledClock::ScaledClock(double start, double speedFactor, QObject *parent)
    : SystemClock(parent), startTime(start), rate(speedFactor)
{
    elapsed.start();
}

double ScaledClock::now() const
{
    return startTime + double(elapsed.nsecsElapsed()) * 1e-9 * rate;
}
