/*
 * Keeps the month files of one location in step with the month held in memory. A request for a
 * date tries the held month first, then a changed month not yet saved, and only then the file;
 * loadCurrentMonthData may start a new month where switchToMonthOf simply fails. Changes are made
 * in the held dictionary, marked dirty, and go to disk only through save(), which does nothing in
 * a halted or read-only store. Any call that may switch months can replace the one behind
 * months.month(), so that pointer has to be fetched again afterwards.
 */
#include "MonthStore.h"

#include "DataStoreHost.h"
#include "MonthFilePaths.h"
#include "MonthFileWriter.h"
#include "Reading.h"
#include "base/Clock.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
// The first value of a month's samples whose type is not the one its key holds ("" when all
// are): such a file was not written by this program, and what it means cannot be known.
QString wronglyTypedValue(const MonthDictionary &month)
{
    // Keys in neither list, such as imagery_sat, are not checked, and a key missing from a sample
    // is no error. The lists are static, so they are built once and not for each file.
    static const QStringList numbers = {QStringLiteral("validation"),
                                        QStringLiteral("temperature_C"),
                                        QStringLiteral("dewpoint_C"),
                                        QStringLiteral("wind_chill_C"),
                                        QStringLiteral("rh"),
                                        QStringLiteral("pressure_mB"),
                                        QStringLiteral("windspeed_kph"),
                                        QStringLiteral("winddirection_degrees"),
                                        QStringLiteral("precipitation_mm"),
                                        QStringLiteral("visibility_km"),
                                        QStringLiteral("time_of_sample"),
                                        QLatin1String(Reading::receivedKey)};
    static const QStringList texts = {QStringLiteral("current_conditions"),
                                      QStringLiteral("user_notes")};
    // One mismatch is enough to turn the file down, so the search stops at the first. Slots count
    // from 0: text under rh in the third sample gives "rh of slot 2".
    for (qsizetype slot = 0; slot < month.sampleArray.size(); ++slot) {
        const QVariantMap &sample = month.sampleArray.at(slot);
        for (auto it = sample.cbegin(); it != sample.cend(); ++it) {
            // Whole and floating types both count as numbers because both are stored:
            // time_of_sample is a qint64 in the test samples below and a double in a recorded
            // reading.
            const int type = it->typeId();
            const bool number = type == QMetaType::LongLong || type == QMetaType::Int ||
                                type == QMetaType::UInt || type == QMetaType::ULongLong ||
                                type == QMetaType::Double || type == QMetaType::Float;
            if ((numbers.contains(it.key()) && !number) ||
                (texts.contains(it.key()) && type != QMetaType::QString))
                return QStringLiteral("%1 of slot %2").arg(it.key()).arg(slot);
        }
    }
    return {};
}

}   // namespace

// Only a reference to the clock is kept, so the clock must outlive the store.
MonthStore::MonthStore(int location, const Clock &theClock)
    : which_location(location), clock(theClock), months(location)
{}

double MonthStore::now() const
{
    return clock.now();
}

// Locations are numbered 0 to 2, and any other number is never in use. Once a host is set its
// answer is final and the setting is not looked at.
bool MonthStore::isLocationInUse() const
{
    if (which_location < 0 || which_location > 2)
        return false;
    if (host)
        return host->isLocationInUse(which_location);
    return SettingsStore::sharedInstance()->boolForKey(Keys::LocationInUse.ofIndex(which_location));
}

// The dates may come in either order, and the months of both belong to the span. A running month
// number lets months compare across a year's end: December 2023 is 2023 * 12 + 11 = 24287 and
// January 2024 is 24288.
void MonthStore::setReadSpan(const QDateTime &from, const QDateTime &to)
{
    const QDate older = std::min(from, to).toLocalTime().date();
    const QDate newer = std::max(from, to).toLocalTime().date();
    span = {older.year() * 12 + older.month() - 1, newer.year() * 12 + newer.month() - 1};
}

// A store that may write, or one without a span, has no month outside: both conditions must hold
// before the key is compared.
bool MonthStore::outsideReadSpan(int year, int month) const
{
    const int key = year * 12 + month - 1;
    return readOnly && span && (key < span->first || key > span->second);
}

QString MonthStore::getCorePath() const
{
    return MonthFilePaths::getCorePath(which_location);
}

QString MonthStore::getPathForDate(const QDateTime &date, bool write) const
{
    return MonthFilePaths::getPathForDate(which_location, date, write);
}

// The new months started by initialiseCurrentMonth are saved through here too, so this one test
// also keeps them off the disk after a halt.
void MonthStore::save()
{
    if (halted || readOnly)
        return;
    months.save();
}

// 0 is no calendar month, so a comparison of last_month_loaded with a month from 1 to 12 cannot
// match until something is loaded again.
void MonthStore::discard()
{
    months.discard();
    last_month_loaded = 0;
}

// Only the cause "unreadable" puts a path on the list of skipped files; other notices concern
// files that may still be in use.
bool MonthStore::logFileNotice(const QString &path, const QString &cause, const QStringList &lines)
{
    if (!fileNotices.log(path, cause, lines))
        return false;
    if (cause == QLatin1String("unreadable") && !skippedFiles.contains(path))
        skippedFiles.append(path);
    return true;
}

std::optional<WeatherSample> MonthStore::sampleOfSlot(const SlotTime &slot)
{
    // Midday of the month's first day names the month whatever the clock did.
    if (!switchToMonthOf(QDateTime(QDate(slot.year, slot.month, 1), QTime(12, 0))))
        return std::nullopt;
    // After switchToMonthOf returned true a month is held, so no null test is needed, but the slot
    // can still lie past the end of a shorter month.
    const MonthDictionary *held = months.month();
    if (slot.slot >= held->sampleArray.size())
        return std::nullopt;
    return held->sampleAt(slot.slot);
}

void MonthStore::insertImage(const QDateTime &at, const QByteArray &data)
{
    // This may start the month, so an image can arrive before the month's first reading. A
    // read-only store may still hold nothing afterwards, hence the null test below.
    loadCurrentMonthData(at);
    const int slot = MonthFilePaths::slotOfDate(at);
    MonthDictionary *held = months.month();
    if (!held || slot < 0 || slot >= held->sampleArray.size())
        return;
    // Only the image key is set and the slot's other values stay. The change waits in memory until
    // save() is called.
    held->sampleArray[slot].insert(QStringLiteral("imagery_sat"), data);
    months.markDirty();
}

// A month with unsaved changes is newer than its file, so callers try this before reading the
// disk; the file would bring back the older state.
bool MonthStore::adoptUnsavedMonth(int year, int month)
{
    if (!months.adoptUnsaved(year, month))
        return false;
    last_month_loaded = month;
    return true;
}

// Saving and last_month_loaded are left to the caller: initialiseCurrentMonth sees to both,
// generateDebugArchive only saves.
bool MonthStore::initialiseMonth(const QDateTime &date, bool genDebugData)
{
    if (!isLocationInUse())
        return false;
    months.release();
    MonthDictionary month = MonthDictionary::newMonth(NivoTime::fromDateTime(date), now(),
                                                      MonthFilePaths::getDaysInMonth(date));
    // All slots get the same sample, marked SampleReal, so the zeros count as readings and not as
    // gaps.
    if (genDebugData) {
        QVariantMap test;
        test.insert(QStringLiteral("validation"), qint64(SampleReal));
        test.insert(QStringLiteral("temperature_C"), 0.0);
        test.insert(QStringLiteral("dewpoint_C"), 0.0);
        test.insert(QStringLiteral("wind_chill_C"), 0.0);
        test.insert(QStringLiteral("rh"), 0.0);
        test.insert(QStringLiteral("pressure_mB"), 0.0);
        test.insert(QStringLiteral("windspeed_kph"), 0.0);
        test.insert(QStringLiteral("winddirection_degrees"), 0.0);
        test.insert(QStringLiteral("precipitation_mm"), qint64(0));
        test.insert(QStringLiteral("time_of_sample"), qint64(0));
        test.insert(QStringLiteral("visibility_km"), qint64(0));
        test.insert(QStringLiteral("current_conditions"), QStringLiteral("N/A"));
        test.insert(QStringLiteral("user_notes"), QString());
        month.sampleArray.fill(test);
    }
    const QDate local = date.toLocalTime().date();
    // The month is held as changed (true), since it did not come from a file; holdLoadedMonth
    // passes false for one that did.
    months.hold(local.year(), local.month(), std::move(month), true);
    return true;
}

void MonthStore::fatalDataSetError(const char *stage)
{
    const QString where = QString::fromLatin1(stage);
    logEntry(NivoFormat::format(
        L("Fatal error in NivoDataManager loadCurrentMonthData - %@ Couldn't create data set. "
          "Nivo terminating..."),
        {where}));
    // Without a host the error is only logged and the call returns, so a caller cannot count on
    // the program having stopped.
    if (host)
        host->fatalStop(
            NivoFormat::format(L("Fatal error in NivoDataManager loadCurrentMonthData - "
                                 "%@ Couldn't create data set. Nivo will quit."),
                               {where}));
}

// The stage is only text for the error message. The month is saved at once, so its file does not
// have to wait for the first reading.
void MonthStore::initialiseCurrentMonth(const char *stage, const QDateTime &at)
{
    if (!initialiseMonth(MonthFilePaths::firstSecondOfMonth(at), false)) {
        fatalDataSetError(stage);
        return;
    }
    logEntry(L("NivoDataManager:loadCurrentMonthData - Data Initialised."));
    save();
    last_month_loaded = at.date().month();
}

// conformTo corrects the header and returns what disagreed, or an empty string. The month is held
// as unchanged, so the correction alone is no reason to write the file again.
void MonthStore::holdLoadedMonth(int year, int month, const QString &path, MonthDictionary dict)
{
    const QString disagreement = dict.conformTo(year, month);
    if (!disagreement.isEmpty()) {
        fileNotices.log(path, QStringLiteral("header: ") + disagreement,
                        {QStringLiteral("The month file %1 does not agree with its path: %2. It "
                                        "holds the month its path names; corrected in memory.")
                             .arg(path, disagreement)});
    }
    months.hold(year, month, std::move(dict), false);
}

void MonthStore::loadCurrentMonthData(const QDateTime &at)
{
    const QDate day = at.toLocalTime().date();
    if (months.holds(day.year(), day.month()))
        return;
    NSLogVerbose(QStringLiteral("load data set"));
    // This comes before the file is looked for: changes the worker has not finished writing are
    // found here and not yet on disk.
    if (adoptUnsavedMonth(day.year(), day.month()))
        return;
    const QString path =
        MonthFilePaths::getPathForMonth(which_location, day.year(), day.month(), false);
    if (readOnly) {
        // Only what is on disk; no month is started or set aside.
        MonthFileReader::LoadResult loaded =
            path.isEmpty() ? MonthFileReader::LoadResult() : loadMonthDictionary(path);
        if (loaded.status == MonthReadStatus::Ok) {
            // The old month is released only after a good read. When the file is missing or
            // unreadable the month held before stays, so a reader cannot assume that month() is
            // the one it asked for.
            months.release();
            holdLoadedMonth(day.year(), day.month(), path, std::move(loaded.month));
            last_month_loaded = day.month();
        }
        return;
    }
    if (path.isEmpty()) {
        logEntry(L("NivoDataManager:loadCurrentMonthData - No path to data. Will initialise "
                   "path."));
        initialiseCurrentMonth("(no path)", at);
        return;
    }
    months.release();
    MonthFileReader::LoadResult loaded = loadMonthDictionary(path);
    last_month_loaded = day.month();
    if (loaded.status == MonthReadStatus::Ok) {
        const QString wrong = wronglyTypedValue(loaded.month);
        if (wrong.isEmpty()) {
            holdLoadedMonth(day.year(), day.month(), path, std::move(loaded.month));
            return;
        }
        // Rewritten, its readings would come back as empty or made-up slots: the file is
        // kept as it is, as an unreadable one is.
        logEntry(NivoFormat::format(L("The data file %@ holds a value of the wrong type (%@)."),
                                    {path, wrong}));
        // With this status the file takes the same way below as one the reader itself turned down.
        loaded.status = MonthReadStatus::Rejected;
    }
    logEntry(L("NivoDataManager:loadCurrentMonthData - No data (path OK). Will initialise "
               "data."));
    // Setting the file aside has to come before initialiseCurrentMonth, whose save writes the file
    // of this same month.
    if (loaded.status == MonthReadStatus::Empty || loaded.status == MonthReadStatus::Rejected) {
        // The file is kept beside the new month so that it can still be recovered.
        const QString kept = MonthFileWriter::keepRejectedFile(path, NivoTime::toDateTime(now()));
        logEntry(kept.isEmpty() ? NivoFormat::format(
                                      L("Couldn't set aside the unreadable data file %@"), {path})
                                : NivoFormat::format(L("Unreadable data file kept as %@"), {kept}));
    }
    initialiseCurrentMonth("(no file)", at);
}

// Never starts a month, so asking for an old date creates no file. The month held before is
// released ahead of the read; after false, a caller must not go on working with month() as if
// nothing had changed.
bool MonthStore::switchToMonthOf(const QDateTime &date)
{
    const QDate local = date.toLocalTime().date();
    if (months.holds(local.year(), local.month()) || adoptUnsavedMonth(local.year(), local.month()))
        return true;
    const QString path =
        MonthFilePaths::getPathForMonth(which_location, local.year(), local.month(), false);
    if (path.isEmpty())
        return false;
    months.release();
    MonthFileReader::LoadResult loaded = MonthFileReader::loadDictionary(path);
    if (loaded.status != MonthReadStatus::Ok)
        return false;
    holdLoadedMonth(local.year(), local.month(), path, std::move(loaded.month));
    last_month_loaded = local.month();
    return true;
}

// The map returned is a copy and stays valid when another month is loaded. None means that the
// month or the slot does not exist; an empty slot of an existing month still gives its map.
std::optional<QVariantMap> MonthStore::getSampleDict(const QDateTime &date)
{
    if (!switchToMonthOf(date))
        return std::nullopt;
    const int slot = MonthFilePaths::slotOfDate(date);
    const MonthDictionary *month = months.month();
    if (slot < 0 || slot >= month->sampleArray.size())
        return std::nullopt;
    return month->sampleArray.at(slot);
}

// The whole map is replaced, so a key missing from the new sample is gone from the slot. To change
// one value, start from what getSampleDict returns. Nothing is written until save().
bool MonthStore::setSampleByDate(const QDateTime &date, const QVariantMap &sample)
{
    if (!switchToMonthOf(date))
        return false;
    const int slot = MonthFilePaths::slotOfDate(date);
    MonthDictionary *month = months.month();
    if (slot < 0 || slot >= month->sampleArray.size())
        return false;
    month->sampleArray[slot] = sample;
    months.markDirty();
    return true;
}

MonthFileReader::LoadResult MonthStore::loadMonthDictionary(const QString &path)
{
    // The path must match exactly; loading another file leaves the read-ahead waiting for its own.
    if (!readAhead || readAhead->first != path)
        return MonthFileReader::loadDictionary(path);
    NSLogVerbose(QStringLiteral("Load Dictionary"));
    NSLogVerbose(path);
    // The result is moved out and then cleared, so a second load of the path reads the file, which
    // may have been saved again since.
    MonthFileReader::LoadResult loaded = std::move(readAhead->second);
    readAhead.reset();
    return loaded;
}

// The settings keys count locations from 0 and the visible names from 1: location 0 is called
// "Debug Location 1".
void MonthStore::setLocationForTest()
{
    if (which_location < 0 || which_location > 2)
        return;
    SettingsStore *settings = SettingsStore::sharedInstance();
    const QString n = QString::number(which_location + 1);
    // The keys the fetch cycle reads for the primary source and decoder.
    settings->setString(L("No URL"), Keys::LocationURL.ofIndex(which_location));
    settings->setString(Localization::text(QStringLiteral("Debug Location ") + n),
                        Keys::Location.ofIndex(which_location));
    settings->setObject(QStringLiteral("YES"), Keys::LocationInUse.ofIndex(which_location));
    settings->setString(L("No Decoder"), Keys::LocationDecoderName.ofIndex(which_location));
    settings->synchronize();
}

void MonthStore::generateDebugArchive()
{
    setLocationForTest();
    // Four years of twelve months make up to 48 files. Months are skipped when the location is not
    // in use, which is why setLocationForTest runs first.
    for (int year = 2001; year <= 2004; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QDateTime date(QDate(year, month, 1), QTime(0, 0, 0), Qt::LocalTime);
            if (initialiseMonth(date, true))
                save();
        }
        months.waitForSaves();   // a year on disk before it is announced, and out of memory
        logEntry(NivoFormat::format(L("Created test data for year %i, location %i"),
                                    {year, which_location + 1}));
    }
}
