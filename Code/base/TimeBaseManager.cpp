/*
 * Answers questions about the present time from the one clock it owns, a SystemClock until
 * setClock replaces it. The shared instance is made on first use and lives until it is reset.
 */
#include "TimeBaseManager.h"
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

TimeBaseManager::~TimeBaseManager() = default;

void TimeBaseManager::setClock(std::unique_ptr<Clock> newClock)
{
    // The old clock is destroyed here, so a pointer taken earlier from clock() must not be used
    // afterwards.
    theClock = std::move(newClock);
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
    // Drops the milliseconds: 10:15:30.750 becomes 10:15:30.
    local.setTime(QTime(t.hour(), t.minute(), t.second()));
    return local;
}
