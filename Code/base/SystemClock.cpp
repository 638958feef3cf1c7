/*
 * Reads the wall clock and runs each ClockTimer on the QTimer it carries, dividing intervals by
 * speed().
 */
#include "SystemClock.h"
#include "ClockTimer.h"
#include "NivoTime.h"

#include <QDateTime>
#include <cmath>

double SystemClock::now() const
{
    return NivoTime::fromDateTime(QDateTime::currentDateTimeUtc());
}

void SystemClock::arm(ClockTimer *timer)
{
    QTimer &real = timer->realTimer();
    real.setTimerType(Qt::PreciseTimer);
    real.setSingleShot(!timer->repeats());
    // At speed 60 a 900 s interval waits 15000 ms.
    const double ms = timer->interval() * 1000.0 / speed();
    real.setInterval(static_cast<int>(std::clamp(std::lround(ms), 0L, long(INT_MAX))));
    // Without this, arming again would add a second connection and fire twice per timeout.
    QObject::disconnect(&real, nullptr, timer, nullptr);
    QObject::connect(&real, &QTimer::timeout, timer, &ClockTimer::fire);
    real.start();
}

void SystemClock::disarm(ClockTimer *timer)
{
    timer->realTimer().stop();
}
