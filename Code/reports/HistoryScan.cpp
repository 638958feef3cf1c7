/*
 * Walks a built sample cache once, month by month from the newest, and keeps the results in arrays
 * that the accessors read. The constructor does the work, so an object never changes afterwards
 * and does not follow later changes of the cache. For each month a first pass over the slots
 * counts the measured samples, and a second pass per quantity finds the extremes and the sum.
 */
#include "HistoryScan.h"

#include "datastore/SampleCache.h"

#include <limits>

HistoryScan::HistoryScan(const SampleCache *cache)
{
    // Leaves the defaults: no samples, extremes with index -1, and builtYear 0, which makes cell()
    // return null.
    if (!cache || !cache->isBuilt())
        return;
    // The array of cells in the header is written with a literal 6 and is indexed by month.y, so
    // the two sizes must change together.
    static_assert(SampleCache::yearsCached == 6);
    builtYear = cache->builtYear();
    // In the order of the Quantity enum, because q indexes both.
    constexpr std::array<SampleCache::Field, QuantityCount> fields = {
        SampleCache::Temperature, SampleCache::Windchill, SampleCache::Windspeed,
        SampleCache::Pressure, SampleCache::Precipitation};
    unsigned mask = 0;
    for (const SampleCache::Field field : fields)
        mask |= 1u << field;
    for (size_t q = 0; q < QuantityCount; ++q) {
        highs[q].value = -std::numeric_limits<float>::infinity();
        lows[q].value = std::numeric_limits<float>::infinity();
    }
    cache->visitMonthsNewestFirst(mask, [&](const SampleCache::DecodedMonth &month) {
        const int year = builtYear - month.y;
        const int newestSlot = month.count - 1;
        const auto indexOf = [&](int slot) { return month.newestIndex + newestSlot - slot; };
        Cell &c = cells[size_t(month.y)][size_t(month.m)];
        // A visited month without measured samples keeps these infinities, so check count before
        // using a cell's ranges.
        for (size_t q = 0; q < QuantityCount; ++q) {
            c.highest[q] = -std::numeric_limits<float>::infinity();
            c.lowest[q] = std::numeric_limits<float>::infinity();
        }
        int oldest = -1;
        // Newest first: from the month's last slot back, so that of equal values the newest
        // keeps the record (only a strictly better value replaces it).
        for (int slot = newestSlot; slot >= 0; --slot) {
            if (month.validation[size_t(slot)] != SampleReal)
                continue;
            oldest = slot;
            ++c.count;
            // The limits are 2688, 672 and 96 indices: index 500 counts in the first two periods.
            // The outer test relies on the first period being the longest.
            if (const int index = indexOf(slot); index < 4 * periodHours[0]) {
                for (int period = 0; period < periodCount; ++period)
                    inPeriod[size_t(period)] += index < 4 * periodHours[size_t(period)] ? 1 : 0;
            }
        }
        if (oldest < 0)
            return;
        measured += c.count;
        // Overwritten by each older month with measured samples, so the last one visited stays.
        oldestYear = year;
        oldestMonth = month.m + 1;
        oldestSlot = oldest;
        for (size_t q = 0; q < QuantityCount; ++q) {
            const float *values = month.numbers[size_t(fields[q])].data();
            float highest = c.highest[q];
            float lowest = c.lowest[q];
            int highSlot = -1;
            int lowSlot = -1;
            double sum = 0;
            for (int slot = newestSlot; slot >= 0; --slot) {
                if (month.validation[size_t(slot)] != SampleReal)
                    continue;
                const float value = values[slot];
                if (value > highest) {
                    highest = value;
                    highSlot = slot;
                }
                if (value < lowest) {
                    lowest = value;
                    lowSlot = slot;
                }
                sum += value;
            }
            c.highest[q] = highest;
            c.lowest[q] = lowest;
            c.sum[q] = sum;
            // Months come newest first too: an older month only takes a record it beats.
            if (highest > highs[q].value)
                highs[q] = {highest, indexOf(highSlot), year, month.m + 1, highSlot};
            if (lowest < lows[q].value)
                lows[q] = {lowest, indexOf(lowSlot), year, month.m + 1, lowSlot};
        }
    });
    // Turns the infinities of a quantity without any record back into the default Extreme.
    for (size_t q = 0; q < QuantityCount; ++q) {
        if (highs[q].index < 0)
            highs[q] = {};
        if (lows[q].index < 0)
            lows[q] = {};
    }
}

const HistoryScan::Cell *HistoryScan::cell(int year, int month) const
{
    const int y = builtYear - year;
    if (builtYear == 0 || y < 0 || y >= int(cells.size()) || month < 1 || month > 12)
        return nullptr;
    return &cells[size_t(y)][size_t(month - 1)];
}

QDateTime HistoryScan::dateOfSlot(int year, int month, int slot)
{
    // With 96 slots a day, slot 200 is the third day at 02:00: 200 % 96 = 8, or 120 minutes.
    const int minutes = (slot % SampleCache::slotsPerDay) * 15;
    return QDateTime(QDate(year, month, slot / SampleCache::slotsPerDay + 1),
                     QTime(minutes / 60, minutes % 60), Qt::LocalTime);
}
