#include "MonthHolder.h"

#include "MonthFilePaths.h"
#include "MonthFileWriter.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"

namespace {
bool belongsTo(const MonthDictionary &dict, int year, int month)
{
    const QDate start = NivoTime::toDateTime(dict.month_start_date).date();
    return start.year() == year && start.month() == month;
}
}   // namespace

bool MonthHolder::holds(int year, int month) const
{
    return held && belongsTo(*held, year, month);
}

bool MonthHolder::write(const MonthDictionary &dict) const
{
    const QString path = MonthFilePaths::getPathForDate(
        which_location, NivoTime::toDateTime(dict.month_start_date), true);
    NSLogVerbose(NivoFormat::format(QStringLiteral("saveDataSet: Saving %@"), {path}));
    if (!path.isEmpty() && MonthFileWriter::save(dict, path) == MonthSaveStatus::Saved)
        return true;
    LogManager *log = LogManager::sharedInstance();
    log->do_log_entry(
        Localization::text(QStringLiteral("***ERROR*** Couldn't write data to disk. Path was:")));
    log->do_log_entry(path);
    return false;
}

void MonthHolder::save()
{
    for (qsizetype i = 0; i < unsaved.size();) {
        if (write(unsaved.at(i)))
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

void MonthHolder::hold(MonthDictionary dict, bool isDirty)
{
    release();
    held = std::move(dict);
    dirty = isDirty;
}

qsizetype MonthHolder::unsavedIndex(int year, int month) const
{
    for (qsizetype i = 0; i < unsaved.size(); ++i) {
        if (belongsTo(unsaved.at(i), year, month))
            return i;
    }
    return -1;
}

bool MonthHolder::adoptUnsaved(int year, int month)
{
    const qsizetype found = unsavedIndex(year, month);
    if (found < 0)
        return false;
    MonthDictionary dict = unsaved.takeAt(found);
    hold(std::move(dict), true);
    return true;
}

const MonthDictionary *MonthHolder::unsavedMonth(int year, int month) const
{
    if (const qsizetype found = unsavedIndex(year, month); found >= 0)
        return &unsaved.at(found);
    return (dirty && holds(year, month)) ? &*held : nullptr;
}

void MonthHolder::discard()
{
    held.reset();
    unsaved.clear();
    dirty = false;
}
