#include "SampleCache.h"

#include <cstring>
#include <memory>

void SampleCache::clear()
{
    for (Year &y : years) {
        y.start_index = -1;
        y.end_index = -1;
        for (Month &m : y.months) {
            m.start_index = -1;
            m.end_index = -1;
        }
    }
    start_index = 0;
    end_index = 0;
    years[0].end_index = 0;
    sampleLabels.clear();
}

SampleCache::CompactSample SampleCache::compact(const WeatherSample &sample)
{
    CompactSample kept;
    kept.time_of_sample = sample.time_of_sample;
    kept.temperature_C = sample.temperature_C;
    kept.dewpoint_C = sample.dewpoint_C;
    kept.windspeed_kmh = sample.windspeed_kmh;
    kept.pressure_mB = sample.pressure_mB;
    kept.winddirection_degrees = sample.winddirection_degrees;
    kept.windchill_C = sample.windchill_C;
    kept.rh = sample.rh;
    kept.visibility_km = sample.visibility_km;
    kept.precipitation_mm = sample.precipitation_mm;
    kept.label = sampleLabels.labelOf(sample);
    return kept;
}

WeatherSample SampleCache::expand(const CompactSample &kept) const
{
    WeatherSample sample;
    sample.temperature_C = kept.temperature_C;
    sample.dewpoint_C = kept.dewpoint_C;
    sample.windspeed_kmh = kept.windspeed_kmh;
    sample.pressure_mB = kept.pressure_mB;
    sample.winddirection_degrees = kept.winddirection_degrees;
    sample.windchill_C = kept.windchill_C;
    sample.rh = kept.rh;
    sample.visibility_km = kept.visibility_km;
    sample.precipitation_mm = kept.precipitation_mm;
    sample.time_of_sample = kept.time_of_sample;
    std::memcpy(sample.conditions, sampleLabels.conditionsOf(kept.label).data(),
                WeatherSample::conditionsSize);
    sample.validation = sampleLabels.validationOf(kept.label);
    return sample;
}

void SampleCache::storeMonth(Month *record, const WeatherSample *read, int count)
{
    for (int k = 0; k < count; ++k)
        record->samples[size_t(k)] = compact(read[k]);
    std::fill(record->samples.begin() + count, record->samples.end(), CompactSample{});
}

bool SampleCache::build(int year, int month, int currentSlot, const MonthReader &reader)
{
    initted = 1;
    clear();
    current_year = year;
    current_month = month;

    // The reader fills whole samples; each month is made compact as it arrives.
    const auto read = std::make_unique<WeatherSample[]>(samplesPerMonth);
    int running = 0;
    int lastStart = 0;
    bool first = true;
    int y = 0;
    for (;;) {
        int count = 0;
        Month *record = y < yearsCached ? &years[size_t(y)].months[size_t(month - 1)] : nullptr;
        const MonthRead result = reader(year, month, read.get(), &count);
        if (result == MonthRead::Failed) {
            initted = 0;
            clear();
            return false;
        }
        if (result == MonthRead::Missing)
            break;
        count = std::clamp(count, 0, samplesPerMonth);
        if (count == 0 && !first)
            break;

        const int start = first ? currentSlot : running + count - 1;
        if (record) {
            storeMonth(record, read.get(), count);
            record->end_index = running;
            record->start_index = start;
            years[size_t(y)].start_index = start;
        }
        lastStart = start;
        first = false;
        running = start + 1;

        if (month == 1) {
            ++y;
            --year;
            month = 12;
            if (y < yearsCached)
                years[size_t(y)].end_index = running;
        } else {
            --month;
        }
    }
    start_index = lastStart;
    oldest_index = quint32(running);
    return true;
}

const SampleCache::Month *SampleCache::monthOfIndex(int index) const
{
    if (!initted || index < 0 || index > start_index || index < end_index)
        return nullptr;
    for (const Year &y : years) {
        if (y.start_index < 0 || index < y.end_index || index > y.start_index)
            continue;
        for (int m = 11; m >= 0; --m) {
            const Month &month = y.months[size_t(m)];
            if (month.start_index >= 0 && index >= month.end_index && index <= month.start_index)
                return &month;
        }
        return nullptr;
    }
    return nullptr;
}

std::optional<WeatherSample> SampleCache::readByIndex(int index) const
{
    const Month *month = monthOfIndex(index);
    if (!month)
        return std::nullopt;
    return expand(month->samples[size_t(std::max(month->start_index - index, 0))]);
}

int SampleCache::slotOfIndex(int index) const
{
    const Month *month = monthOfIndex(index);
    return month ? std::max(month->start_index - index, 0) : -1;
}

int SampleCache::indexOfSlot(int year, int month, int slot) const
{
    const int y = current_year - year;
    if (!initted || y < 0 || y >= yearsCached || month < 1 || month > 12)
        return -1;
    const Month &record = years[size_t(y)].months[size_t(month - 1)];
    if (record.start_index < 0)
        return -1;
    const int index = record.start_index - slot;
    if (index < record.end_index || index > record.start_index)
        return -1;
    return index;
}

void SampleCache::shift(int delta)
{
    oldest_index = quint32(std::max<qint64>(qint64(oldest_index) + delta, 0));
    start_index += delta;
    for (size_t y = 0; y < years.size(); ++y) {
        Year &year = years[y];
        if (year.start_index >= 0) {
            year.start_index += delta;
            if (y > 0)
                year.end_index += delta;
        }
        for (size_t m = 0; m < year.months.size(); ++m) {
            Month &month = year.months[m];
            if (month.start_index < 0)
                continue;
            month.start_index += delta;
            // The current month keeps index 0 as its newest index.
            if (!(y == 0 && int(m) == current_month - 1))
                month.end_index += delta;
        }
    }
}

SampleCache::WriteResult SampleCache::write(int year, int month, int slot,
                                            const WeatherSample &sample)
{
    if (!initted || year != current_year || month != current_month)
        return WriteResult::NeedsRebuild;
    Month &current = years[0].months[size_t(month - 1)];
    if (current.start_index < 0 || slot < 0 || slot >= samplesPerMonth)
        return WriteResult::NeedsRebuild;
    if (const int delta = slot - current.start_index; delta != 0)
        shift(delta);
    current.samples[size_t(slot)] = compact(sample);
    return WriteResult::Written;
}
