/*
 * Lays the months out on one run of indices and translates between index and slot, on which the
 * reads, writes and date lookups rest. build() walks back from the newest month and hands each its
 * range. Slot 0 sits at the month's start_index, so slot = start_index - index: slots run forward
 * in time, indices backward. monthOfIndex() serves the single reads, while the bulk reads decode
 * columns month by month. write() then moves the ranges through shift() and leaves the stored
 * samples where they are. A start_index of -1 marks a month or year that is not held.
 */
#include "SampleCache.h"

#include <QDate>
#include <bit>
#include <cstring>
#include <memory>

// Empties the label columns together with the label table, because a label means nothing without
// the table that issued it. The built flag and the current month stay as they are; build() sets
// those itself.
void SampleCache::clear()
{
    for (Year &y : years) {
        y.start_index = -1;
        y.end_index = -1;
        for (Month &m : y.months) {
            m.start_index = -1;
            m.end_index = -1;
            for (auto &column : m.numbers)
                column.clear();
            m.time_of_sample.clear();
            m.labels.clear();
        }
    }
    start_index = 0;
    end_index = 0;
    years[0].end_index = 0;
    sampleLabels.clear();
}

namespace {
// The order is that of Month::numbers and of the Field enum, which index the same columns. The
// assertion in visitMonthsNewestFirst() compares only the number of entries, so a swap here would
// go unnoticed and mix up quantities.
constexpr std::array<float WeatherSample::*, 9> fields = {
    &WeatherSample::temperature_C,
    &WeatherSample::dewpoint_C,
    &WeatherSample::windspeed_kmh,
    &WeatherSample::pressure_mB,
    &WeatherSample::winddirection_degrees,
    &WeatherSample::windchill_C,
    &WeatherSample::rh,
    &WeatherSample::visibility_km,
    &WeatherSample::precipitation_mm,
};
}   // namespace

// The floating-point values go in as their bit patterns, so sampleAt() gets back exactly what was
// stored, with no rounding.
void SampleCache::storeSample(Month *record, int slot, const WeatherSample &sample)
{
    for (size_t f = 0; f < fields.size(); ++f)
        record->numbers[f].set(slot, std::bit_cast<quint32>(sample.*fields[f]));
    record->time_of_sample.set(slot, std::bit_cast<quint64>(sample.time_of_sample));
    record->labels.set(slot, sampleLabels.labelOf(sample));
}

WeatherSample SampleCache::sampleAt(const Month &record, int slot) const
{
    WeatherSample sample;
    for (size_t f = 0; f < fields.size(); ++f)
        sample.*fields[f] = std::bit_cast<float>(record.numbers[f].at(slot));
    sample.time_of_sample = std::bit_cast<double>(record.time_of_sample.at(slot));
    const quint32 label = record.labels.at(slot);
    // Copies the whole fixed-size field, so what the table returns must span at least
    // conditionsSize bytes.
    std::memcpy(sample.conditions, sampleLabels.conditionsOf(label).data(),
                WeatherSample::conditionsSize);
    sample.validation = sampleLabels.validationOf(label);
    return sample;
}

// One DecodedMonth is reused for all the calls, so a visitor must copy what it wants to keep.
// Columns outside fieldMask are not filled in.
void SampleCache::visitMonthsNewestFirst(unsigned fieldMask,
                                         const std::function<void(const DecodedMonth &)> &visit,
                                         int newest, int oldest) const
{
    if (!initted)
        return;
    static_assert(fields.size() == FieldCount);
    // Ten columns of 2976 four-byte values come to about 119 KB, which is kept off the stack.
    auto decoded = std::make_unique<DecodedMonth>();
    std::array<quint32, samplesPerMonth> bits;
    for (int y = 0; y < yearsCached; ++y) {
        if (years[size_t(y)].start_index < 0)
            continue;
        for (int m = 11; m >= 0; --m) {
            const Month &month = years[size_t(y)].months[size_t(m)];
            // Drops only months wholly outside the range. For newest 100 and oldest 200, a month
            // at indices 0-50 is skipped, but one at 51-3026 is passed whole, so the visitor also
            // sees indices it did not ask for.
            if (month.start_index < 0 || month.start_index < newest ||
                std::max(month.end_index, 0) > oldest)
                continue;
            decoded->y = y;
            decoded->m = m;
            decoded->newestIndex = std::max(month.end_index, 0);
            decoded->count = month.start_index - decoded->newestIndex + 1;
            for (size_t f = 0; f < fields.size(); ++f) {
                if ((fieldMask & (1u << f)) == 0)
                    continue;
                month.numbers[f].decode(bits.data(), decoded->count);
                for (int k = 0; k < decoded->count; ++k)
                    decoded->numbers[f][size_t(k)] = std::bit_cast<float>(bits[size_t(k)]);
            }
            month.labels.decode(bits.data(), decoded->count);
            for (int k = 0; k < decoded->count; ++k)
                decoded->validation[size_t(k)] = sampleLabels.validationOf(bits[size_t(k)]);
            visit(*decoded);
        }
    }
}

// The caller provides room for last - first + 1 samples. Months are visited newest first, so each
// one continues at the index where the one before it ended.
int SampleCache::readRange(int first, int last, WeatherSample *out) const
{
    if (!initted || first < 0 || last < first)
        return 0;
    std::array<quint32, samplesPerMonth> bits;
    std::array<quint64, samplesPerMonth> times;
    int next = first;   // the index the months reached so far go on from
    for (int y = 0; y < yearsCached && next <= last; ++y) {
        if (years[size_t(y)].start_index < 0)
            continue;
        for (int m = 11; m >= 0 && next <= last; --m) {
            const Month &month = years[size_t(y)].months[size_t(m)];
            if (month.start_index < 0 || month.start_index < next)
                continue;
            const int newestIndex = std::max(month.end_index, 0);
            // A gap in the cached indices ends the read, since the months still to come are older
            // and cannot fill it. This keeps the samples returned contiguous.
            if (newestIndex > next)
                return next - first;
            // Slot start_index - index holds an index; the slots wanted run down from `high`.
            const int high = month.start_index - next;
            // For a month at indices 51-3026, with next 100 and last 3500, high is 2926 and low is
            // 0. That yields 2927 samples and moves next to 3027, the newest index of the month
            // before.
            const int low = month.start_index - std::min(last, month.start_index);
            const int count = high + 1;
            WeatherSample *target = out + (next - first);
            for (size_t f = 0; f < fields.size(); ++f) {
                // Decoding starts at slot 0, so slots below low are decoded too and then passed
                // over.
                month.numbers[f].decode(bits.data(), count);
                for (int slot = high, k = 0; slot >= low; --slot, ++k)
                    target[k].*fields[f] = std::bit_cast<float>(bits[size_t(slot)]);
            }
            month.time_of_sample.decode(times.data(), count);
            month.labels.decode(bits.data(), count);
            for (int slot = high, k = 0; slot >= low; --slot, ++k) {
                WeatherSample &sample = target[k];
                sample.time_of_sample = std::bit_cast<double>(times[size_t(slot)]);
                const quint32 label = bits[size_t(slot)];
                std::memcpy(sample.conditions, sampleLabels.conditionsOf(label).data(),
                            WeatherSample::conditionsSize);
                sample.validation = sampleLabels.validationOf(label);
            }
            next += high - low + 1;
        }
    }
    return next - first;
}

// The count must not exceed samplesPerMonth; build() clamps it before calling.
void SampleCache::storeMonth(Month *record, const WeatherSample *read, int count)
{
    // Slots after the count hold zeros, as a slot never written reads.
    if (count <= 0) {
        for (auto &column : record->numbers)
            column.clear();
        record->time_of_sample.clear();
        record->labels.clear();
        return;
    }
    auto values32 = std::make_unique<std::array<quint32, samplesPerMonth>>();
    for (size_t f = 0; f < fields.size(); ++f) {
        // The buffer serves every field in turn, so without this the slots after a short month
        // would keep values of the previous field.
        values32->fill(0);
        for (int k = 0; k < count; ++k)
            (*values32)[size_t(k)] = std::bit_cast<quint32>(read[k].*fields[f]);
        record->numbers[f].assign(*values32);
    }
    values32->fill(0);
    for (int k = 0; k < count; ++k)
        (*values32)[size_t(k)] = sampleLabels.labelOf(read[k]);
    record->labels.assign(*values32);

    // Needs no fill: make_unique zeroes the array, and it is used for one column only.
    auto values64 = std::make_unique<std::array<quint64, samplesPerMonth>>();
    for (int k = 0; k < count; ++k)
        (*values64)[size_t(k)] = std::bit_cast<quint64>(read[k].time_of_sample);
    record->time_of_sample.assign(*values64);
}

size_t SampleCache::sampleBytes() const
{
    size_t total = 0;
    for (const Year &y : years) {
        for (const Month &m : y.months) {
            for (const auto &column : m.numbers)
                total += column.slotBytes();
            total += m.time_of_sample.slotBytes() + m.labels.slotBytes();
        }
    }
    return total;
}

bool SampleCache::build(int year, int month, int currentSlot, int oldestYear, int oldestMonth,
                        const MonthReader &reader)
{
    initted = 1;
    clear();
    // Saved before the loop, which counts year and month down. Year record y stands for
    // current_year - y from here on.
    current_year = year;
    current_month = month;
    // Months are numbered consecutively so that one comparison works across years: December 2023
    // is 24287 and January 2024 is 24288.
    const int oldest = oldestYear * 12 + oldestMonth - 1;

    // The reader fills whole samples; each month is made compact as it arrives.
    const auto read = std::make_unique<WeatherSample[]>(samplesPerMonth);
    // The newest index of the month about to be placed. With currentSlot 500 the newest month
    // takes 0-500 and running becomes 501; a 30-day month before it has 2880 slots and takes
    // 501-3380.
    int running = 0;
    int lastStart = 0;
    bool first = true;
    int y = 0;
    while (first || year * 12 + month - 1 >= oldest) {
        const int monthSlots = QDate(year, month, 1).daysInMonth() * slotsPerDay;
        // Preset to the full month, so a reader that leaves the count alone reports a complete
        // one.
        int count = monthSlots;
        Month *record = y < yearsCached ? &years[size_t(y)].months[size_t(month - 1)] : nullptr;
        if (record) {
            const MonthRead result = reader(year, month, read.get(), &count);
            if (result == MonthRead::Failed) {
                // Months already placed are dropped as well, so that no partly built history can
                // be read.
                initted = 0;
                clear();
                return false;
            }
            // Leaves the cache built but without a month: lookups find nothing, and write()
            // answers NeedsRebuild because the current month has no start_index.
            if (result == MonthRead::Missing && first && year * 12 + month - 1 <= oldest)
                break;
            if (result == MonthRead::Missing)
                count = 0;
            count = std::clamp(count, 0, samplesPerMonth);
            storeMonth(record, read.get(), count);
            // A month not read spans its calendar's slots all the same.
            if (result == MonthRead::Missing || (count == 0 && !first))
                count = monthSlots;
        }

        // The newest month reaches back from index 0 to its slot 0, so its range depends on the
        // current slot and not on the count read.
        const int start = first ? currentSlot : running + count - 1;
        if (record) {
            record->end_index = running;
            record->start_index = start;
            // Overwritten by each older month of the year, so it ends up as the year's oldest
            // index.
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
    // Includes the months counted but not cached, so start_index can lie beyond the last index
    // that readByIndex() can reach.
    start_index = lastStart;
    oldest_index = quint32(running);
    return true;
}

// Picks the year by its range first, then searches its months. Null means the index is negative,
// older than the cached months, or asked for before a build.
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
    return sampleAt(*month, std::max(month->start_index - index, 0));
}

std::optional<float> SampleCache::fieldByIndex(int index, Field field) const
{
    const Month *month = monthOfIndex(index);
    if (!month)
        return std::nullopt;
    return std::bit_cast<float>(
        month->numbers[size_t(field)].at(std::max(month->start_index - index, 0)));
}

int SampleCache::slotOfIndex(int index) const
{
    const Month *month = monthOfIndex(index);
    return month ? std::max(month->start_index - index, 0) : -1;
}

SlotTime SampleCache::slotTimeOfIndex(int index) const
{
    if (!initted || index < 0)
        return {};
    int oldestYear = current_year;
    int oldestMonth = current_month;
    int oldestStart = -1;
    for (int y = 0; y < yearsCached; ++y) {
        for (int m = 11; m >= 0; --m) {
            const Month &month = years[size_t(y)].months[size_t(m)];
            if (month.start_index < 0)
                continue;
            if (index >= month.end_index && index <= month.start_index)
                return {current_year - y, m + 1, month.start_index - index};
            // Remembers the oldest cached month on the way, as the starting point for counting
            // further back.
            if (month.start_index > oldestStart) {
                oldestStart = month.start_index;
                oldestYear = current_year - y;
                oldestMonth = m + 1;
            }
        }
    }
    if (oldestStart < 0 || index < oldestStart)
        return {};
    // Older than the cached months: their slots follow each other by the calendar.
    int remaining = index - oldestStart;   // slots back from slot 0 of the oldest cached month
    int year = oldestYear;
    int month = oldestMonth;
    // Counts as build() does for months it does not read. If the oldest cached month is March
    // 2020, one index past its start leaves remaining 1; February has 29 x 96 = 2784 slots, so the
    // result is its last slot, 2783. Nothing stops the count at the oldest month on disk.
    while (remaining > 0) {
        month = month == 1 ? 12 : month - 1;
        year = month == 12 ? year - 1 : year;
        const int monthSlots = QDate(year, month, 1).daysInMonth() * slotsPerDay;
        if (remaining <= monthSlots)
            return {year, month, monthSlots - remaining};
        remaining -= monthSlots;
    }
    return {oldestYear, oldestMonth, 0};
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
    // In the current month a slot after the newest reading gives a negative index and is refused
    // here; a negative slot lands beyond start_index and is refused too.
    if (index < record.end_index || index > record.start_index)
        return -1;
    return index;
}

void SampleCache::shift(int delta)
{
    // Worked out in signed 64 bits because oldest_index is unsigned and a negative delta could
    // otherwise wrap it round.
    oldest_index = quint32(std::max<qint64>(qint64(oldest_index) + delta, 0));
    start_index += delta;
    for (size_t y = 0; y < years.size(); ++y) {
        Year &year = years[y];
        if (year.start_index >= 0) {
            year.start_index += delta;
            // Year 0 holds the newest reading, so its newest index stays 0 while its oldest moves.
            if (y > 0)
                year.end_index += delta;
        }
        for (size_t m = 0; m < year.months.size(); ++m) {
            Month &month = year.months[m];
            // An absent month has to stay at -1; adding a positive delta would make it look
            // cached.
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
    // A new month is not opened here: the caller has to build again, which gives every month its
    // new range.
    if (!initted || year != current_year || month != current_month)
        return WriteResult::NeedsRebuild;
    Month &current = years[0].months[size_t(month - 1)];
    if (current.start_index < 0 || slot < 0 || slot >= samplesPerMonth)
        return WriteResult::NeedsRebuild;
    // Going from slot 500 to 503 shifts by 3: the old reading becomes index 3, slots 501 and 502
    // become indices 2 and 1, and a previous month at 501-3380 moves to 504-3383.
    if (const int delta = slot - current.start_index; delta != 0)
        shift(delta);
    storeSample(&current, slot, sample);
    return WriteResult::Written;
}

bool SampleCache::replace(int year, int month, int slot, const WeatherSample &sample)
{
    // This check also proves the year and month valid for the array subscripts below.
    if (indexOfSlot(year, month, slot) < 0)
        return false;
    storeSample(&years[size_t(current_year - year)].months[size_t(month - 1)], slot, sample);
    return true;
}
