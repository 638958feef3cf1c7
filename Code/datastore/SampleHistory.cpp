/*
 * Answers for one location's weather samples, by index counted back from the newest quarter hour
 * or by date. Lookups try the in-memory cache first, and some of its misses go on to the month
 * files. Dates find their cache place through year, month and slot; where the cache cannot place
 * them, indexes are worked out in steps of 900 seconds. When a new sample cannot be fitted into
 * the cache, the months are saved and the cache is built anew.
 */
#include "SampleHistory.h"

#include "MonthDictionary.h"
#include "MonthFilePaths.h"
#include "MonthStore.h"
#include "NivoUnits.h"
#include "PeriodAggregates.h"
#include "SampleValues.h"
#include "base/Clock.h"
#include "base/NivoTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

double SampleHistory::now() const
{
    return clock.now();
}

void SampleHistory::clear()
{
    if (cache)
        cache = std::make_unique<SampleCache>();
}

void SampleHistory::initReadOnly(const QDateTime &at)
{
    // The careful pass is skipped once the months are halted, which a Quit answer during the fast
    // pass brings about.
    if (!buildCache(true, at) && !months.isHalted())
        buildCache(false, at);
}

std::optional<WeatherSample> SampleHistory::readByIndex(int index) const
{
    return cache ? cache->readByIndex(index) : std::nullopt;
}

int SampleHistory::cacheIndexOfDate(const QDateTime &date) const
{
    if (!cache)
        return -1;
    const QDate local = date.toLocalTime().date();
    return cache->indexOfSlot(local.year(), local.month(), MonthFilePaths::slotOfDate(date));
}

std::optional<WeatherSample> SampleHistory::read(const QDateTime &date)
{
    // A read before any build makes the cache on demand, but only for a location in use.
    if (!isBuilt() && months.isLocationInUse())
        init(now());
    // By the date's slot, the place the month file keeps it too.
    const int index = cacheIndexOfDate(date);
    return index < 0 ? std::nullopt : readByIndex(index);
}

void SampleHistory::write(const QVariantMap &dict, double at)
{
    if (!isBuilt()) {
        months.save();
        init(at);
    }
    const QDateTime date = NivoTime::toDateTime(at);
    const QDate day = date.date();
    const QTime time = date.time();
    const bool newYearQuarter =
        day.month() == 1 && day.day() == 1 && time.hour() == 0 && time.minute() < 15;
    WeatherSample sample = MonthDictionary::sampleFromDict(dict);
    // The first quarter hour of a year skips the cache write and rebuilds, as does a write
    // answered with NeedsRebuild. The months are saved first, so the rebuild finds the held
    // changes in the files.
    if (newYearQuarter || cache->write(day.year(), day.month(), MonthFilePaths::slotOfDate(date),
                                       sample) == SampleCache::WriteResult::NeedsRebuild) {
        months.save();
        init(at);
    }
}

bool SampleHistory::replace(const QDateTime &date, const QVariantMap &sample)
{
    if (!cache)
        return false;
    const QDate local = date.toLocalTime().date();
    return cache->replace(local.year(), local.month(), MonthFilePaths::slotOfDate(date),
                          MonthDictionary::sampleFromDict(sample));
}

// Up to index 210239 a cache miss is final and gives the void sample, so a gap costs no file read.
// Beyond it the slot's month is consulted or, without a valid slot, the date 900 seconds per index
// before now. The result is copied into one shared member, which the next call overwrites.
const WeatherSample &SampleHistory::sampleRef(int index)
{
    if (const std::optional<WeatherSample> cached = readByIndex(index))
        readSample = *cached;
    else if (index <= uncachedIndexLimit)
        return void_sample;
    else if (const SlotTime slot = slotTimeOfIndex(index); slot.isValid())
        readSample = months.sampleOfSlot(slot).value_or(void_sample);
    else
        readSample = sample(NivoTime::toDateTime(std::trunc(now() - 900.0 * index)));
    return readSample;
}

float SampleHistory::metricAt(DataSelector selector, int index)
{
    const std::optional<SampleCache::Field> field = SampleValues::cacheField(selector);
    if (!field)
        return 0;
    if (cache) {
        if (const std::optional<float> cached = cache->fieldByIndex(index, *field))
            return *cached;
    }
    return SampleValues::metric(sampleRef(index), selector);
}

WeatherSample SampleHistory::sample(const QDateTime &date)
{
    if (const std::optional<WeatherSample> cached = read(date))
        return *cached;
    if (!months.switchToMonthOf(date))
        return void_sample;
    return months.month()->sampleAt(MonthFilePaths::slotOfDate(date));
}

int SampleHistory::getIndexFromdate(const QDateTime &date) const
{
    const int cached = cacheIndexOfDate(date);
    if (cached >= 0)
        return cached;
    // A date 2000 seconds back gives 2000 / 900 = 2. Dates ahead of now would go negative and are
    // clamped to 0, the newest slot.
    const qint64 index = qint64(std::trunc(now() - NivoTime::fromDateTime(date))) / 900;
    return int(std::clamp<qint64>(index, 0, std::numeric_limits<int>::max()));
}

QDateTime SampleHistory::getDateFromIndex(int index) const
{
    // The time its slot stands for: counted back from now in steps of 15 minutes, every clock
    // change between would shift it by an hour.
    if (const SlotTime slot = slotTimeOfIndex(index); slot.isValid())
        return slot.dateTime();
    return NivoTime::toDateTime(last_good_sample_time - 900.0 * index);
}

SlotTime SampleHistory::slotTimeOfIndex(int index) const
{
    return cache ? cache->slotTimeOfIndex(index) : SlotTime();
}

int SampleHistory::getIndexModDay(int index) const
{
    const QTime time = getDateFromIndex(index).time();
    // 13:40 gives 13 * 4 + 40 / 15 = 54; the result stays within 0 to 95.
    return time.hour() * 4 + time.minute() / 15;
}

int SampleHistory::slotOfDayOfIndex(int index) const
{
    const int slot = cache ? cache->slotOfIndex(index) : -1;
    // The cache counts slots through the month, so slot 200 gives 200 % 96 = 8. Without a cached
    // slot the index is turned into a time of day instead.
    return slot >= 0 ? slot % SampleCache::slotsPerDay : getIndexModDay(index);
}

quint32 SampleHistory::getOldestIndex() const
{
    return cache ? cache->oldestIndex() : 2000000000u;
}

MinMaxStruct SampleHistory::minMaxOverPeriod(int hours, int startIndex, bool use_invalid)
{
    const MinMaxStruct result =
        PeriodAggregates::minMaxOverPeriod(*this, hours, startIndex, use_invalid);
    // The caller gets the range as computed; only the stored copy is turned into a drawing range,
    // replacing that of the call before.
    min_max_current = PeriodAggregates::drawingRange(result);
    return result;
}

MinMaxStruct SampleHistory::minMaxOverSamples(const WeatherSample *samples, int hours,
                                              int startIndex, bool use_invalid)
{
    const MinMaxStruct result =
        PeriodAggregates::minMaxOverSamples(*this, samples, hours, startIndex, use_invalid);
    min_max_current = PeriodAggregates::drawingRange(result);
    return result;
}

float SampleHistory::totalPrecipitation(int hours, int startIndex, bool use_invalid)
{
    return PeriodAggregates::totalPrecipitation(*this, hours, startIndex, use_invalid);
}

PeriodAverages SampleHistory::averages(int hours, int startIndex, bool use_invalid)
{
    return PeriodAggregates::averages(*this, hours, startIndex, use_invalid);
}
