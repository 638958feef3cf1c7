/*
 * Wraps ClockTimer objects made on the shared clock and passes their firing on as one signal. The
 * timer field points only at the newest one, so stop() and isActive() do not reach an earlier
 * timer left running by startAnother().
 */
#include "ProgramTimer.h"
#include "ClockTimer.h"
#include "TimeBaseManager.h"

ProgramTimer::ProgramTimer(double seconds, bool repeats, QObject *parent)
    : QObject(parent), intervalSeconds(seconds), repeating(repeats)
{}

ProgramTimer::~ProgramTimer()
{
    stop();
}

ClockTimer *ProgramTimer::arm()
{
    auto *next = new ClockTimer(TimeBaseManager::sharedInstance()->clock(), intervalSeconds,
                                repeating, this);
    connect(next, &ClockTimer::fired, this, [this, next] {
        // A one-shot is finished after firing; deleteLater is used because it is still inside its
        // own signal.
        if (!repeating)
            next->deleteLater();
        Q_EMIT fired();
    });
    next->start();
    return next;
}

void ProgramTimer::start()
{
    stop();
    timer = arm();
}

void ProgramTimer::start(double seconds)
{
    intervalSeconds = seconds;
    start();
}

void ProgramTimer::startAnother()
{
    timer = arm();
}

void ProgramTimer::stop()
{
    if (timer) {
        timer->invalidate();
        timer->deleteLater();
    }
    timer.clear();
}

bool ProgramTimer::isActive() const
{
    return timer && timer->isValid();
}
