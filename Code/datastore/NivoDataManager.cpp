/*
 * Runs the weather history of one location: it brings up the stored months and the sample cache,
 * records readings, and answers questions by index or date. Index 0 is the newest quarter-hour
 * slot, and higher indices go back in time. insert gives a reading one time stamp and carries it
 * through the current reading, the held month's slot and the cache, then interpolates or saves.
 * Samples are kept in metric units and converted on the way out. initLocation or
 * initLocationReadOnly has to run first, since they set the last sample time that the dates of
 * indices count back from.
 */
#include "NivoDataManager.h"
#include "KeptLocationFolder.h"
#include "ReadingHistory.h"

#include "CacheMonthReads.h"
#include "DataStoreHost.h"
#include "MonthFileBytes.h"
#include "MonthFilePaths.h"
#include "MonthFileReader.h"
#include "MonthFileWriter.h"
#include "PeriodAggregates.h"
#include "PrecipitationEstimate.h"
#include "SampleInterpolator.h"
#include "SampleValues.h"
#include "base/Clock.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
// A stored reading whose own time falls in another slot here was recorded in another time
// zone (or under another offset): the local clock has gone back over it since.
bool recordedInAnotherZone(const QVariantMap &stored, const QDate &day, int slot)
{
    // Synthesized samples are stored with the time -1, so they, like empty slots, never count as
    // coming from another zone and may be overwritten.
    const WeatherSample sample = MonthDictionary::sampleFromDict(stored);
    if (sample.validation == SampleEmpty || !std::isfinite(sample.time_of_sample) ||
        sample.time_of_sample <= 0)
        return false;
    // The slot number runs through the whole month, so year, month and slot together fix the
    // place. A reading stored at 12:00 reads as 11:00 once the local clock is an hour further
    // back; that is four slots earlier, so it no longer matches its slot.
    const QDateTime taken = NivoTime::toDateTime(sample.time_of_sample);
    return taken.date().year() != day.year() || taken.date().month() != day.month() ||
           MonthFilePaths::slotOfDate(taken) != slot;
}

// The quantities a stored sample was measured in; a real sample without the key in all of them.
unsigned receivedBitsOf(const QVariantMap &stored)
{
    const auto found = stored.constFind(QLatin1String(Reading::receivedKey));
    if (found == stored.constEnd() || !found->canConvert<qint64>())
        return Reading::AllMeasured;
    // The mask drops bits that stand for no known quantity, so a value from a file cannot bring in
    // others.
    return unsigned(found->toLongLong()) & Reading::AllMeasured;
}

}   // namespace

// The host may be null and come later through setHost. The callback is set here so that it is in
// place before initLocation can finish a cache build.
NivoDataManager::NivoDataManager(int location, const Clock *theClock, DataStoreHost *theHost)
    : which_location(location),
      clock(theClock ? *theClock
                     : static_cast<const Clock &>(*TimeBaseManager::sharedInstance()->clock())),
      host(theHost), months(location, clock), history(location, clock, months, units),
      currentReading(units)
{
    months.setHost(host);
    history.setHost(host);
    history.setAfterBuild([this] { afterCacheBuild(); });
}

NivoDataManager::~NivoDataManager() = default;

// The store and the history each keep the host themselves, so both must be told, or they would go
// on asking the old one.
void NivoDataManager::setHost(DataStoreHost *newHost)
{
    host = newHost;
    months.setHost(host);
    history.setHost(host);
}

// The latest sample carries its stamp after a real reading and -1 after a synthesized one, so only
// a sample that has had neither is reset when a build ends.
void NivoDataManager::afterCacheBuild()
{
    if (currentReading.latest().time_of_sample == 0)
        currentReading.resetLatest();
}

double NivoDataManager::now() const
{
    return clock.now();
}

QDateTime NivoDataManager::nowDate() const
{
    return NivoTime::toDateTime(clock.now());
}

void NivoDataManager::init()
{
    NSLogVerbose(NivoFormat::format(QStringLiteral("DM %i: ***Hello!***"), {which_location}));
    initLocation();
}

// ---- Location lifecycle -------------------------------------------------------------------

void NivoDataManager::initLocation()
{
    // The old time is cleared and a running build joined before anything is decided, so the build
    // is at rest when it is dropped or taken over below.
    history.setLastSampleTime(0);
    history.joinBackgroundBuild();

    if (!isLocationInUse()) {
        history.dropBackgroundBuild();
        NSLogVerbose(NivoFormat::format(L("Location not in use, DM%i not initialising. Good bye."),
                                        {which_location}));
        return;
    }
    check_Nivo_data_directory();
    // The background build is used when there is one to finish; otherwise the cache is built here,
    // on the calling thread.
    if (!history.finishBackgroundBuild())
        sampleCacheInit();
    // Building the cache can end with the store halted. Loading the current month could then still
    // start a month or set a file aside, so initialisation stops here.
    if (isHalted())
        return;
    loadCurrentMonthData();
    // This has to be set before newestSample below, which asks for index 0.
    if (const MonthDictionary *current = months.month())
        history.setLastSampleTime(current->date_of_last_sample);
    set_units();

    currentReading.takeNewest(newestSample());
    recallLastMeasured();
}

// Callers must look at the validation of the result: when the history has nothing either, the
// invalid sample of index 0 is returned as it is. The search covers 2 * 96 = 192 quarter hours,
// which is two days.
WeatherSample NivoDataManager::newestSample()
{
    WeatherSample newest = getSampleByIndex(0);
    if (newest.validation != SampleReal && newest.validation != SampleSynthesized) {
        // This slot's reading has not come yet: the history's newest values stand in for it.
        if (const std::optional<WeatherSample> known =
                ReadingHistory::newestKnown(sampleCache(), 2 * 96)) {
            // The values are older than the slot they now stand for, so they are marked
            // synthesized and cannot pass for a measurement of it.
            newest = *known;
            newest.validation = SampleSynthesized;
        }
    }
    return newest;
}

// Finds the newest measured value of each quantity within the last two days. Samples are visited
// from new to old and wanted holds the bits still sought, so the first hit for a quantity stays
// and the walk ends when no bit is left. A quantity that is not found keeps the state of a fresh
// Reading.
void NivoDataManager::recallLastMeasured()
{
    Reading &last_measured = currentReading.lastMeasured();
    last_measured = Reading();
    last_measured.location = which_location;
    const double newest = now();
    const double oldest = newest - 2 * 86400.0;
    unsigned wanted = Reading::AllMeasured;
    const auto take = [&](const WeatherSample &sample, unsigned bits) {
        // The lower limit is tested as a negated comparison so that a time that is not a number is
        // refused too. The upper one refuses samples stamped ahead of the clock.
        if (sample.validation != SampleReal || !(sample.time_of_sample >= oldest) ||
            sample.time_of_sample > newest)
            return;
        for (const Reading::Measured &kind : Reading::measuredKinds()) {
            if ((wanted & bits & kind.bit) == 0)
                continue;
            last_measured.*kind.quantity = {SampleValues::metric(sample, kind.selector),
                                            Reading::Source::Checked, sample.time_of_sample};
            wanted &= ~unsigned(kind.bit);
        }
    };
    // The month held knows what each of its readings measured; the cache, for the months
    // before it, only that they were readings.
    const MonthDictionary *month = months.month();
    if (month) {
        for (qsizetype slot = month->sampleArray.size() - 1; slot >= 0 && wanted; --slot) {
            const QVariantMap &dict = month->sampleArray.at(slot);
            take(MonthDictionary::sampleFromDict(dict), receivedBitsOf(dict));
        }
    }
    // The cache is used only for samples before this moment, as the loop above has covered the
    // held month more exactly. With no month held the limit is now, so the whole cached range
    // counts.
    const double monthStart =
        month ? NivoTime::fromDateTime(firstSecondOfMonth(nowDate())) : newest;
    // The loop takes 193 indices, since two days counted back from the middle of a slot reach into
    // one slot more than 192. take refuses what is too old.
    for (int index = 0; index <= 2 * 96 && wanted && history.sampleCache(); ++index) {
        const std::optional<WeatherSample> sample = history.readByIndex(index);
        if (sample && sample->time_of_sample < monthStart)
            take(*sample, Reading::AllMeasured);
    }
}

// Read-only mode is set before anything is loaded; otherwise loadCurrentMonthData could start a
// month or set a file aside.
void NivoDataManager::initLocationReadOnly()
{
    months.setReadOnly();
    history.setLastSampleTime(0);
    if (!isLocationInUse())
        return;
    // The clock is read once, so the month, the slot and the comparisons below agree even when a
    // slot ends meanwhile.
    const double at = now();
    const QDateTime date = NivoTime::toDateTime(at);
    history.initReadOnly(date);
    currentReading.resetLatest();
    // A span of older months needs nothing of the current one.
    const QDate today = date.toLocalTime().date();
    if (!months.outsideReadSpan(today.year(), today.month()))
        loadCurrentMonthData(date);
    // The dates of the indices count back from a time in the slot of index 0: the newest
    // reading when it is in the current slot, else now (the history has not reached it).
    const MonthDictionary *current = months.month();
    const double last = current ? current->date_of_last_sample : 0;
    const QDateTime lastDate = NivoTime::toDateTime(last);
    // At 10:20 a reading of 10:16 lies in the current slot and is used. One of 10:14 belongs to
    // the slot before; counting from it would shift each index by one slot, so now is used
    // instead. A reading stamped later than now is not used either.
    const bool lastInCurrentSlot =
        last > 0 && last <= at && lastDate.date().year() == date.date().year() &&
        lastDate.date().month() == date.date().month() &&
        MonthFilePaths::slotOfDate(lastDate) == MonthFilePaths::slotOfDate(date);
    history.setLastSampleTime(lastInCurrentSlot ? last : at);
    set_units();

    currentReading.takeNewest(newestSample());
}

// A month file that already exists is left untouched, so the call can be repeated.
void NivoDataManager::createLocation()
{
    check_Nivo_data_directory();
    const QDateTime date = nowDate();
    if (!getPathForDate(date, false).isEmpty())
        return;
    months.initialiseCurrentMonth(date);
}

// True also when there was nothing to remove; false only when the folder exists and could not be
// removed completely.
bool NivoDataManager::eraseLocation()
{
    // What is held in memory belongs to the erased data: it must not be written back later.
    months.discard();
    history.clear();
    const QString core = getCorePath();
    return core.isEmpty() || !QDir(core).exists() || QDir(core).removeRecursively();
}

QString NivoDataManager::setAsideLocation(const QString &placeName, QString *error)
{
    // The readings still in memory belong to the old place: to its folder, before it moves.
    if (!isReadOnly()) {
        // saveDataSet only hands the months to the worker. Without the wait the folder could be
        // moved while files are still being written, and the count below would include readings
        // that were merely on their way.
        saveDataSet();
        waitForSaves();
    }
    // What is still counted after the wait did not reach the disk. The loss is logged and the move
    // goes on.
    if (const int unsaved = unsavedReadingCount(); unsaved > 0) {
        logEntry(NivoFormat::format(
            L("***ERROR*** %i readings of the old place could not be saved before its data was "
              "set aside; they are lost."),
            {unsaved}));
    }
    // The memory is emptied before the folder moves, so that no month of the old place can be
    // saved later among the data of the new one.
    months.discard();
    history.clear();
    return KeptLocationFolder::setAside(which_location, placeName, nowDate(), error);
}

// ---- Units ----------------------------------------------------------------------------------

void NivoDataManager::set_units()
{
    units.set_units();
}

// ---- Month files ----------------------------------------------------------------------------

QString NivoDataManager::getCorePath() const
{
    return months.getCorePath();
}

bool NivoDataManager::check_Nivo_data_directory()
{
    return MonthFilePaths::check_Nivo_data_directory();
}

QString NivoDataManager::getPathForDate(const QDateTime &date, bool write) const
{
    return months.getPathForDate(date, write);
}

int NivoDataManager::getDaysInMonth(const QDateTime &date)
{
    return MonthFilePaths::getDaysInMonth(date);
}

QDateTime NivoDataManager::firstSecondOfMonth(const QDateTime &date)
{
    return MonthFilePaths::firstSecondOfMonth(date);
}

void NivoDataManager::saveDataSet()
{
    months.save();
}

bool NivoDataManager::initialiseMonth(const QDateTime &date, bool genDebugData)
{
    return months.initialiseMonth(date, genDebugData);
}

void NivoDataManager::loadCurrentMonthData(const QDateTime &at)
{
    months.loadCurrentMonthData(at);
}

void NivoDataManager::loadCurrentMonthData()
{
    loadCurrentMonthData(nowDate());
}

// ---- Sample cache and time indexing -------------------------------------------------------

void NivoDataManager::sampleCacheInit()
{
    sampleCacheInit(now());
}

int NivoDataManager::getDayOfSample(int index) const
{
    return getDateFromIndex(index).date().day();
}

QDateTime NivoDataManager::get_date_of_last_sample() const
{
    return NivoTime::toDateTime(history.lastSampleTime());
}

// Moves the time that the dates of all indices count back from, and returns the same time as text
// such as 14:05.
QString NivoDataManager::setTimeOfLastGoodSample(double seconds)
{
    history.setLastSampleTime(seconds);
    return NivoFormat::formatDate(QStringLiteral("%H:%M"), NivoTime::toDateTime(seconds));
}

// ---- Read accessors -------------------------------------------------------------------------

float NivoDataManager::value(DataSelector selector, int index)
{
    const float metric = history.metricAt(selector, index);
    // Humidity is a percentage and needs no conversion. A value outside 0 to 100, or one that is
    // not a number, fails the comparison and reads as 50.
    if (selector == SelectorRH)
        return (metric >= 0 && metric <= 100) ? metric : 50.0f;
    return SampleValues::converted(units, metric, selector);
}

// The result is the validation code itself and not a yes or no, so it has to be compared with
// SampleReal, SampleSynthesized or SampleEmpty.
int NivoDataManager::isEntryValid(int index)
{
    return history.sampleRef(index).validation;
}

QString NivoDataManager::get_conditions_at_index(int index)
{
    const QString text = history.sampleRef(index).conditionsString();
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

QString NivoDataManager::getDateAtIndexAsString(int index)
{
    // The UTC in the date below is no conversion: it only keeps QDateTime from applying a clock
    // change to the wall time. Without a valid slot the date is worked out from the index.
    const SlotTime slot = history.slotTimeOfIndex(index);
    // The slot's own wall time, also for a slot of the hour a spring clock change skips.
    const QDateTime date = slot.isValid()
                               ? QDateTime(slot.date(), QTime(slot.hour(), slot.minute()), Qt::UTC)
                               : getDateFromIndex(index);
    return NivoFormat::formatDate(QStringLiteral("%d-%b-%Y at %H:%M"), date);
}

// ---- Recording ------------------------------------------------------------------------------

float NivoDataManager::calc_precipitation(const QString &conditions)
{
    return PrecipitationEstimate::calc_precipitation(conditions);
}

void NivoDataManager::insert(const Reading &reading, const QByteArray &imagery_sat_data,
                             bool save_data)
{
    // One time for the whole reading: its month, its slot, its stamp, its place in the cache
    // and the gap before it all follow from it, however long the work below takes.
    const double stamp = now();
    const QDateTime at = NivoTime::toDateTime(stamp);
    // The month may have changed since the last reading, so it is loaded before the slot is looked
    // up. The first reading after midnight on the first day is what brings in a new month.
    loadCurrentMonthData(at);

    const int validation = reading.isReal() ? SampleReal : SampleSynthesized;
    const int slot = MonthFilePaths::slotOfDate(at);
    MonthDictionary *heldMonth = months.month();
    // A synthesized reading never replaces a real one in the same slot. Returning here also leaves
    // the current reading, the cache and the last sample time as they are.
    if (validation != SampleReal && heldMonth && slot >= 0 &&
        slot < heldMonth->sampleArray.size() &&
        MonthDictionary::sampleFromDict(heldMonth->sampleArray.at(slot)).validation == SampleReal) {
        // The flag limits the message to the first of several such readings in a row; the next
        // reading that gets past this point clears it.
        if (!currentReading.keptRealSample) {
            logEntry(NivoFormat::format(
                L("Location %i: no reading came; the reading already stored for this quarter "
                  "hour stays."),
                {which_location + 1}));
        }
        currentReading.keptRealSample = true;
        return;
    }
    currentReading.keptRealSample = false;

    const float temperature = reading.temperature.value;
    const float dewpoint = reading.dewpoint.value;
    const float windchill = reading.windchill.value;
    const float rh = reading.rh.value;
    const float pressure = reading.pressure.value;
    const float windspeed = reading.windspeed.value;
    const float winddirection = reading.winddirection.value;
    const QString &conditionsString = reading.conditions;
    // Without a measured amount the precipitation is estimated from the conditions text. The
    // estimate is stored under the same key, and only the measured bits tell the two apart.
    const float precipitation = reading.precipitation.measured()
                                    ? reading.precipitation.value
                                    : calc_precipitation(conditionsString);

    WeatherSample &latest_sample = currentReading.latest();
    latest_sample.temperature_C = temperature;
    latest_sample.dewpoint_C = dewpoint;
    latest_sample.windchill_C = windchill;
    latest_sample.rh = rh;
    latest_sample.pressure_mB = pressure;
    latest_sample.windspeed_kmh = windspeed;
    latest_sample.winddirection_degrees = winddirection;
    latest_sample.precipitation_mm = precipitation;
    latest_sample.validation = validation;
    currentReading.takeReading(latest_sample);

    // The program's clock, so that a run under a scaled or manual clock stays consistent.
    const double time_of_sample = validation == SampleReal ? stamp : -1.0;
    history.setLastSampleTime(stamp);
    latest_sample.time_of_sample = time_of_sample;
    latest_sample.setConditions(conditionsString);

    // Keys and types must fit the lists in wronglyTypedValue of the month store: a number stored
    // as text would have the whole month file set aside at its next load as the current month.
    QVariantMap dict;
    dict.insert(QStringLiteral("validation"), qint64(validation));
    dict.insert(QStringLiteral("temperature_C"), double(temperature));
    dict.insert(QStringLiteral("dewpoint_C"), double(dewpoint));
    dict.insert(QStringLiteral("wind_chill_C"), double(windchill));
    dict.insert(QStringLiteral("rh"), double(rh));
    dict.insert(QStringLiteral("pressure_mB"), double(pressure));
    dict.insert(QStringLiteral("windspeed_kph"), double(windspeed));
    dict.insert(QStringLiteral("winddirection_degrees"), double(winddirection));
    dict.insert(QStringLiteral("precipitation_mm"), double(precipitation));
    dict.insert(QStringLiteral("time_of_sample"), time_of_sample);
    dict.insert(QStringLiteral("user_notes"), QString());
    // Only a reading that lacks a quantity says which it has: the files of stations that
    // measure everything stay as they always were.
    const unsigned measured = reading.measuredBits();
    // receivedBitsOf takes a missing key to mean that everything was measured, so a real reading
    // that lacks a quantity must write it.
    if (validation == SampleReal && measured != Reading::AllMeasured)
        dict.insert(QLatin1String(Reading::receivedKey), qint64(measured));
    if (!conditionsString.isEmpty())
        dict.insert(QStringLiteral("current_conditions"), conditionsString);
    if (!imagery_sat_data.isEmpty())
        dict.insert(QStringLiteral("imagery_sat"), imagery_sat_data);

    // Stays false when no month is held, when the slot is outside the array or when an older
    // reading keeps its place. Interpolation is then skipped, as the month has no new sample to
    // work from.
    bool stored = false;
    if (MonthDictionary *month = months.month()) {
        const bool inMonth = slot >= 0 && slot < month->sampleArray.size();
        if (inMonth && recordedInAnotherZone(month->sampleArray.at(slot), at.date(), slot)) {
            // The local clock went back over slots recorded in another time zone: what was
            // recorded first stays, and the cache keeps showing it.
            if (!keepingOtherZone) {
                logEntry(QStringLiteral("Location %1: the slot of %2 holds a reading recorded in "
                                        "another time zone; such slots are kept and the "
                                        "readings of their hours are not stored.")
                             .arg(which_location + 1)
                             .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
            }
            keepingOtherZone = true;
            // Swapping in the stored sample makes history.write below put that one into the cache,
            // so that cache and month show the same.
            dict = month->sampleArray.at(slot);
        } else {
            keepingOtherZone = false;
            month->date_of_last_sample = stamp;
            if (inMonth) {
                month->sampleArray[slot] = dict;
                // markDirty makes the next save take the month, while noteReading feeds the count
                // of unsaved readings that setAsideLocation reports.
                months.markDirty();
                months.noteReading();
                stored = true;
            }
        }
    }
    // This is done even when the slot was not stored, since it records what was last measured and
    // not what was kept. Quantities missing from the reading keep their earlier value and time.
    if (validation == SampleReal) {
        for (const Reading::Measured &kind : Reading::measuredKinds()) {
            if ((measured & kind.bit) != 0)
                currentReading.lastMeasured().*kind.quantity = {(reading.*kind.quantity).value,
                                                                Reading::Source::Checked, stamp};
        }
    }

    // The cache is written before the interpolation starts, so both the month and the cache
    // already hold the new sample by then.
    history.write(dict, stamp);
    // Only a real reading that reached its slot starts an interpolation. When interpolateSamples
    // returns true, no save is made from here.
    const bool interpolated = stored && validation == SampleReal && interpolateSamples();
    if (save_data && !interpolated)
        saveDataSet();
}

void NivoDataManager::insert_synth_data(bool save_data)
{
    // These defaults are recorded only when neither the current reading nor the history has any
    // values to carry over.
    float temperature = 10, dewpoint = 10, windchill = 10, rh = 0, windspeed = 10, direction = 180,
          pressure = 1000;
    // A void state (an empty history answered index 0) is no previous data either; started
    // again with the current slot still empty, the history's newest values are.
    const bool known = currentReading.isKnown();
    // The history is searched only when the current reading is unknown; otherwise the void sample
    // just fills the variable and take never reads it.
    const WeatherSample last = known ? history.voidSample() : newestSample();
    if (known || last.validation == SampleReal || last.validation == SampleSynthesized) {
        // Both sources are read in metric units, which is what insert stores. Values in the
        // person's units would be converted a second time when shown.
        const auto take = [&](DataSelector selector) {
            return known ? currentReading.metric(selector) : SampleValues::metric(last, selector);
        };
        temperature = take(SelectorTemperature);
        dewpoint = take(SelectorDewpoint);
        windchill = take(SelectorWindchill);
        rh = take(SelectorRH);
        windspeed = take(SelectorWindspeed);
        direction = take(SelectorWinddirection);
        pressure = take(SelectorPressure);
        logEntry(L("Suspect data, using last known data!"));
    } else {
        logEntry(L("Suspect data, no previous data, setting to defaults!"));
    }
    using Source = Reading::Source;
    // The values are marked as carried over so that they can be told from measured ones.
    // Precipitation is not set here, because an amount that fell earlier must not be counted
    // again.
    Reading synthesized;
    synthesized.location = which_location;
    synthesized.temperature = {temperature, Source::CarriedOver};
    synthesized.dewpoint = {dewpoint, Source::CarriedOver};
    synthesized.windchill = {windchill, Source::CarriedOver};
    synthesized.rh = {rh, Source::CarriedOver};
    synthesized.pressure = {pressure, Source::CarriedOver};
    synthesized.windspeed = {windspeed, Source::CarriedOver};
    synthesized.winddirection = {direction, Source::CarriedOver};
    synthesized.conditions = L("N/A");
    insert(synthesized, QByteArray(), save_data);
}

bool NivoDataManager::interpolateSamples()
{
    return SampleInterpolator::interpolateSamples(*this);
}

// ---- Images ---------------------------------------------------------------------------------

void NivoDataManager::insertImage(const QByteArray &data)
{
    months.insertImage(nowDate(), data);
}

QByteArray NivoDataManager::getPictureDataByIndex(int index)
{
    // Looking up the date may switch the held month, so a pointer taken from months.month() before
    // this call must not be used after it.
    const std::optional<QVariantMap> dict = months.getSampleDict(getDateFromIndex(index));
    if (!dict)
        return {};
    return dict->value(QStringLiteral("imagery_sat")).toByteArray();
}

// Lets the range search stop at a month's edge, so that looking for a picture does not read file
// after file.
bool NivoDataManager::wouldImageSearchLoadMonth(int index) const
{
    return getDateFromIndex(index).date().month() != months.lastMonthLoaded();
}

QByteArray NivoDataManager::getPictureDataByIndex(int index, bool searchRange)
{
    if (!searchRange)
        return getPictureDataByIndex(index);
    // The search goes back in time first, over index and the 96 slots before it, which is one day.
    // At 02:00 on the first of a month, index 8 is midnight and index 9 belongs to the month
    // before, so the search ends there.
    for (int i = index; i < index + 97; ++i) {
        if (wouldImageSearchLoadMonth(i))
            break;
        if (QByteArray data = getPictureDataByIndex(i); !data.isEmpty())
            return data;
    }
    // The second pass goes towards the present and stops at index 0, the newest slot. From index
    // 10 the first pass covers 10 to 106 and this one 10 down to 0.
    for (int i = index; i >= std::max(index - 96, 0); --i) {
        if (wouldImageSearchLoadMonth(i))
            break;
        if (QByteArray data = getPictureDataByIndex(i); !data.isEmpty())
            return data;
    }
    return {};
}

// Searches the newest 96 slots, one day. 10000 means that no image was found and must not be used
// as an index. Unlike the range search this one does cross into the month before, and may load it.
int NivoDataManager::getLastImageIndex()
{
    for (int i = 0; i < 96; ++i) {
        if (!getPictureDataByIndex(i).isEmpty())
            return i;
    }
    return 10000;
}

// ---- One hour ago ---------------------------------------------------------------------------

WeatherSample NivoDataManager::sampleHourAgo()
{
    // 3600 seconds are four slots, so this is the sample four places before the current slot,
    // looked up by date and not by index.
    return getSample(NivoTime::toDateTime(now() - 3600.0));
}

float NivoDataManager::valueHourAgo(DataSelector selector)
{
    return SampleValues::converted(units, SampleValues::metric(sampleHourAgo(), selector),
                                   selector);
}

bool NivoDataManager::isDataValid1HourAgo()
{
    // Synthesized values count as valid here, so a comparison with an hour ago may rest on values
    // that were carried over.
    const int validation = sampleHourAgo().validation;
    return validation == SampleReal || validation == SampleSynthesized;
}

// The validity of the earlier sample is not reported here; isDataValid1HourAgo answers that
// separately.
float NivoDataManager::changeOverHour(DataSelector selector)
{
    return currentReading.changeSince(sampleHourAgo(), selector);
}

// ---- Aggregates -----------------------------------------------------------------------------

void NivoDataManager::convertMinMaxStruct(MinMaxStruct *record) const
{
    PeriodAggregates::convertMinMaxStruct(units, record);
}

float NivoDataManager::get_min_item_converted(DataSelector selector) const
{
    // The last argument picks the end of the range: false gives the minimum, and true, in the next
    // method, the maximum. Both read the range the history holds for drawing, so they follow
    // whatever period that was last worked out for.
    return PeriodAggregates::item(history.drawingRange(), selector, false);
}

float NivoDataManager::get_max_item_converted(DataSelector selector) const
{
    return PeriodAggregates::item(history.drawingRange(), selector, true);
}

// ---- Test and debug data --------------------------------------------------------------------
