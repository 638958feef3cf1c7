/*
 * Tracks how much of each month has reached the disk by counting changes instead of keeping a
 * flag. write gives the worker a copy under a new ticket and notes the counts it covers; finished
 * matches the ticket and raises the saved counts. A month let go dirty moves to unsaved and stays
 * there until a save covers its last change, it is adopted again, or everything is discarded.
 */
#include "MonthHolder.h"

#include "MonthFilePaths.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"

MonthHolder::MonthHolder(int location)
    : which_location(location),
      worker([this](const MonthSaveWorker::Outcome &outcome) { finished(outcome); })
{}

bool MonthHolder::holds(int year, int month) const
{
    return held && held->year == year && held->month == month;
}

void MonthHolder::markDirty()
{
    // Example: a save covers change 3 and a fourth comes while it is being written; the outcome
    // sets savedChanges to 3, and 4 != 3 keeps the month dirty.
    if (held)
        ++held->changes;
}

void MonthHolder::noteReading()
{
    if (held)
        ++held->readings;
}

int MonthHolder::unsavedReadingCount() const
{
    int count = held ? held->readings - held->savedReadings : 0;
    for (const Month &entry : unsaved)
        count += entry.readings - entry.savedReadings;
    return count;
}

void MonthHolder::write(Month &entry)
{
    if (entry.queuedChanges == entry.changes)
        return;   // this very state is on its way to disk
    QString path = MonthFilePaths::getPathForMonth(which_location, entry.year, entry.month, true);
    if (path.isEmpty())   // the folders could not be made: the save says why
        path = MonthFilePaths::pathForMonth(which_location, entry.year, entry.month);
    // Nothing is queued here, so the month stays dirty and the next save tries again.
    if (path.isEmpty()) {
        saveFailed(path, QStringLiteral("the location has no data folder"));
        return;
    }
    NSLogVerbose(NivoFormat::format(QStringLiteral("saveDataSet: Saving %@"), {path}));
    const quint64 ticket = ++lastTicket;
    pending.insert(ticket, Pending{entry.serial, entry.changes, entry.readings});
    entry.queuedChanges = entry.changes;
    worker.save(ticket, path, entry.dict);
}

void MonthHolder::saveFailed(const QString &path, const QString &reason)
{
    saveFailures.log(
        path, reason,
        {Localization::text(QStringLiteral("***ERROR*** Couldn't write data to disk. Path was:")),
         path,
         QStringLiteral("Reason: %1. The month stays in memory; every later save tries again.")
             .arg(reason)});
}

void MonthHolder::finished(const MonthSaveWorker::Outcome &outcome)
{
    const auto found = pending.constFind(outcome.ticket);
    if (found == pending.cend())
        return;   // the month was discarded meanwhile
    const Pending save = *found;
    pending.erase(found);
    // Looked up by serial because the month may have moved between held and unsaved since the save
    // was made.
    Month *entry = find(save.serial);
    if (!entry)
        return;
    // The mark of a newer queued state is kept; clearing a matching one lets write queue the same
    // state again after a failure.
    if (entry->queuedChanges == save.changes)
        entry->queuedChanges.reset();
    if (outcome.status != MonthSaveStatus::Saved) {
        saveFailed(outcome.path, outcome.reason);
        return;
    }
    entry->savedChanges = std::max(entry->savedChanges, save.changes);
    entry->savedReadings = std::max(entry->savedReadings, save.readings);
    if (saveFailures.clear(outcome.path))
        LogManager::sharedInstance()->do_log_entry(
            QStringLiteral("Saved %1 after the earlier failures.").arg(outcome.path));
    // Only a month in unsaved may be removed; for the held one the pointer difference would mean
    // nothing.
    if (!entry->isDirty() && entry != (held ? &*held : nullptr))
        unsaved.removeAt(entry - unsaved.data());
}

void MonthHolder::save()
{
    for (Month &entry : unsaved)
        write(entry);
    if (held && held->isDirty())
        write(*held);
}

void MonthHolder::waitForSaves()
{
    // This also delivers the outcomes, so finished has run for them before the call returns.
    worker.waitUntilIdle();
}

void MonthHolder::release()
{
    if (!held)
        return;
    if (held->isDirty()) {
        // Kept until the worker reports the month on disk: readers find it here meanwhile.
        write(*held);
        unsaved.append(std::move(*held));
    }
    held.reset();
}

void MonthHolder::hold(int year, int month, MonthDictionary dict, bool isDirty)
{
    release();
    held.emplace();
    held->serial = ++lastSerial;
    held->year = year;
    held->month = month;
    held->dict = std::move(dict);
    held->changes = isDirty ? 1 : 0;
}

MonthHolder::Month *MonthHolder::find(quint64 serial)
{
    if (held && held->serial == serial)
        return &*held;
    for (Month &entry : unsaved) {
        if (entry.serial == serial)
            return &entry;
    }
    return nullptr;
}

qsizetype MonthHolder::unsavedIndex(int year, int month) const
{
    for (qsizetype i = 0; i < unsaved.size(); ++i) {
        if (unsaved.at(i).year == year && unsaved.at(i).month == month)
            return i;
    }
    return -1;
}

bool MonthHolder::adoptUnsaved(int year, int month)
{
    const qsizetype found = unsavedIndex(year, month);
    if (found < 0)
        return false;
    // Taken out before release, which may append to the same list. The serial moves along, so a
    // save under way still finds the month.
    Month entry = unsaved.takeAt(found);
    release();
    held = std::move(entry);
    return true;
}

const MonthDictionary *MonthHolder::unsavedMonth(int year, int month) const
{
    // The pointer leads into the list itself, so it must not be kept across a call that saves,
    // adopts or discards months.
    if (const qsizetype found = unsavedIndex(year, month); found >= 0)
        return &unsaved.at(found).dict;
    return (isDirty() && holds(year, month)) ? &held->dict : nullptr;
}

void MonthHolder::discard()
{
    // Cancelling comes first so that no save is still running when the months go. lastTicket is
    // not reset: the worker drops outcomes up to the highest cancelled ticket, so later tickets
    // must be greater.
    worker.cancel();
    pending.clear();
    held.reset();
    unsaved.clear();
}
