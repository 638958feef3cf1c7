#include "HistoryScan.h"

#include "datastore/SampleCache.h"

HistoryScan::HistoryScan(const SampleCache *cache)
{
    if (!cache || !cache->isBuilt())
        return;
    static_assert(SampleCache::yearsCached == 6);
    builtYear = cache->builtYear();
    cache->visitNewestFirst([this](int index, int y, int m, int slot, const WeatherSample &s) {
        if (s.validation != SampleReal)
            return;
        ++measured;
        for (int period = 0; period < periodCount; ++period) {
            if (index < 4 * periodHours[size_t(period)])
                ++inPeriod[size_t(period)];
        }
        const std::array<float, QuantityCount> values = {
            s.temperature_C, s.windchill_C, s.windspeed_kmh, s.pressure_mB, s.precipitation_mm};
        Cell &c = cells[size_t(y)][size_t(m)];
        for (int q = 0; q < QuantityCount; ++q) {
            const float value = values[size_t(q)];
            // Newest first: only a strictly better value replaces, so the newest of equal
            // values keeps the record.
            if (highs[size_t(q)].index < 0 || value > highs[size_t(q)].value)
                highs[size_t(q)] = {value, index, builtYear - y, m + 1, slot};
            if (lows[size_t(q)].index < 0 || value < lows[size_t(q)].value)
                lows[size_t(q)] = {value, index, builtYear - y, m + 1, slot};
            if (c.count == 0 || value > c.highest[size_t(q)])
                c.highest[size_t(q)] = value;
            if (c.count == 0 || value < c.lowest[size_t(q)])
                c.lowest[size_t(q)] = value;
            c.sum[size_t(q)] += value;
        }
        ++c.count;
        oldestYear = builtYear - y;
        oldestMonth = m + 1;
        oldestSlot = slot;
    });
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
    const int minutes = (slot % SampleCache::slotsPerDay) * 15;
    return QDateTime(QDate(year, month, slot / SampleCache::slotsPerDay + 1),
                     QTime(minutes / 60, minutes % 60), Qt::LocalTime);
}
