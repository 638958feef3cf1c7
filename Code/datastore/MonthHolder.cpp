#include "MonthHolder.h"

#include "MonthFilePaths.h"
#include "MonthFileWriter.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"

bool MonthHolder::holds(int year, int month) const
{
    return held && held->year == year && held->month == month;
}

void MonthHolder::noteReading()
{
    if (held)
        ++held->readings;
}

int MonthHolder::unsavedReadingCount() const
{
    int count = dirty && held ? held->readings : 0;
    for (const Month &entry : unsaved)
        count += entry.readings;
    return count;
}

bool MonthHolder::write(Month &entry)
{
    QString path = MonthFilePaths::getPathForMonth(which_location, entry.year, entry.month, true);
    if (path.isEmpty())   // the folders could not be made: the save below says why
        path = MonthFilePaths::pathForMonth(which_location, entry.year, entry.month);
    NSLogVerbose(NivoFormat::format(QStringLiteral("saveDataSet: Saving %@"), {path}));
    QString reason = QStringLiteral("the location has no data folder");
    if (!path.isEmpty() &&
        MonthFileWriter::save(entry.dict, path, &reason) == MonthSaveStatus::Saved) {
        entry.readings = 0;
        if (saveFailures.clear(path))
            LogManager::sharedInstance()->do_log_entry(
                QStringLiteral("Saved %1 after the earlier failures.").arg(path));
        return true;
    }
    saveFailures.log(
        path, reason,
        {Localization::text(QStringLiteral("***ERROR*** Couldn't write data to disk. Path was:")),
         path,
         QStringLiteral("Reason: %1. The month stays in memory; every later save tries again.")
             .arg(reason)});
    return false;
}

void MonthHolder::save()
{
    for (qsizetype i = 0; i < unsaved.size();) {
        if (write(unsaved[i]))
            unsaved.removeAt(i);
        else
            ++i;
    }
    if (dirty && held && write(*held))
        dirty = false;
}

void MonthHolder::release()
{
    if (!held)
        return;
    if (dirty && !write(*held))
        unsaved.append(std::move(*held));
    held.reset();
    dirty = false;
}

void MonthHolder::hold(int year, int month, MonthDictionary dict, bool isDirty)
{
    release();
    held = Month{year, month, std::move(dict), 0};
    dirty = isDirty;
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
    Month entry = unsaved.takeAt(found);
    release();
    held = std::move(entry);
    dirty = true;
    return true;
}

const MonthDictionary *MonthHolder::unsavedMonth(int year, int month) const
{
    if (const qsizetype found = unsavedIndex(year, month); found >= 0)
        return &unsaved.at(found).dict;
    return (dirty && holds(year, month)) ? &held->dict : nullptr;
}

void MonthHolder::discard()
{
    held.reset();
    unsaved.clear();
    dirty = false;
}
