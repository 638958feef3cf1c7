/*
 * Two timers share one slot, which writes an empty log entry and then emits due().
 */
#include "FetchSchedule.h"
#include "base/LogManager.h"
#include "base/ProgramTimer.h"
#include "base/TimeBaseManager.h"

FetchSchedule::FetchSchedule(QObject *parent)
    : QObject(parent), every(new ProgramTimer(TimeBaseManager::getUpdateSeconds(), true, this)),
      soon(new ProgramTimer(2, false, this))
{
    connect(every, &ProgramTimer::fired, this, &FetchSchedule::tick);
    connect(soon, &ProgramTimer::fired, this, &FetchSchedule::tick);
}

void FetchSchedule::start()
{
    every->start();
}

void FetchSchedule::fetchSoon()
{
    soon->startAnother();
}

void FetchSchedule::tick()
{
    // Logged before the signal, so that what the receivers of due() log directly follows the empty
    // entry.
    LogManager::sharedInstance()->do_log_entry(QString());
    Q_EMIT due();
}
