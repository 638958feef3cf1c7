/*
 * Reduces a run of quarter-hour samples to extremes, a rain total or averages. A period covers 4 *
 * hours indexes from startIndex, and a rising index goes back in time. Both extremes functions
 * share one loop and differ only in where a sample comes from. Values are gathered in metric and
 * converted once at the end, so sums and comparisons never mix units.
 */
#include "PeriodAggregates.h"

#include "NivoUnits.h"
#include "SampleHistory.h"
#include "base/LogManager.h"

#include <algorithm>

namespace {
// A void sample is left out even when use_invalid is set; that flag only lets in samples that hold
// values but are not real readings.
bool counts(const WeatherSample &sample, bool use_invalid)
{
    if (sample.validation == SampleVoid)
        return false;
    return use_invalid || sample.validation == SampleReal;
}

void widen(float value, float *minimum, float *maximum)
{
    *minimum = std::min(*minimum, value);
    *maximum = std::max(*maximum, value);
}

void addDailyTotal(float runningSum, MinMaxStruct *record)
{
    // Precipitation is a rate per hour and a slot lasts a quarter of one, so four slots of 2 mm
    // add up to 0.25 * 8 = 2 mm.
    const float total = 0.25f * runningSum;
    if (total < record->min_cum_precipitation)
        record->min_cum_precipitation = total;
    if (total > record->max_cum_precipitation)
        record->max_cum_precipitation = total;
}
}   // namespace

namespace {
// sampleAt(index) gives the sample at each index of the period in turn, newest first.
template <typename SampleAt>
MinMaxStruct minMaxOf(const SampleHistory &manager, int hours, int startIndex, bool use_invalid,
                      SampleAt &&sampleAt)
{
    // The extremes only widen from the values a new MinMaxStruct starts with, so a period without
    // counted samples keeps those, apart from the daily rain total.
    MinMaxStruct record;
    float runningSum = 0;
    // Slots left in the day of the sample at hand, counted from the slot of the period's
    // newest sample, so that days split at midnight wherever the period starts.
    int countdown = manager.slotOfDayOfIndex(startIndex);
    const int end = startIndex + 4 * hours;
    // Example with every sample present: if the newest is slot 10 of its day, countdown runs from
    // 10 to 0 over eleven samples and is -1 at the twelfth, which closes the day and starts the
    // one before at 95.
    for (int index = startIndex; index < end; ++index) {
        // One source returns a copy and the other a reference into the caller's array; binding to
        // a const reference keeps the copy alive for this pass.
        const WeatherSample &sample = sampleAt(index);
        if (sample.validation == SampleVoid) {
            --countdown;
            continue;
        }
        if (countdown < 0) {
            addDailyTotal(runningSum, &record);
            runningSum = 0;
            // This slot is the last of the previous day: 95 more belong to it.
            countdown = 95;
        }
        // A sample that is not counted still takes up its slot of the day, so the countdown moves
        // on without it.
        if (!counts(sample, use_invalid)) {
            --countdown;
            continue;
        }
        widen(sample.temperature_C, &record.min_temp, &record.max_temp);
        widen(sample.dewpoint_C, &record.min_dew, &record.max_dew);
        widen(sample.windchill_C, &record.min_windchill, &record.max_windchill);
        widen(sample.pressure_mB, &record.min_pressure, &record.max_pressure);
        widen(sample.windspeed_kmh, &record.min_windspeed, &record.max_windspeed);
        widen(sample.precipitation_mm, &record.min_precipitation, &record.max_precipitation);
        runningSum += sample.precipitation_mm;
        --countdown;
    }
    // The loop closes a day only on meeting a sample of the one before, so the oldest day is still
    // open here. It may be a partial day, and its total is 0 when nothing was counted.
    addDailyTotal(runningSum, &record);

    // This has to follow the last addDailyTotal, which compares millimetres with the record's
    // totals.
    PeriodAggregates::convertMinMaxStruct(manager.units(), &record);
    record.start_index = startIndex;
    record.period_in_hours = hours;
    record.valid = true;
    return record;
}
}   // namespace

MinMaxStruct PeriodAggregates::minMaxOverPeriod(SampleHistory &manager, int hours, int startIndex,
                                                bool use_invalid)
{
    return minMaxOf(manager, hours, startIndex, use_invalid,
                    [&manager](int index) { return manager.sampleRef(index); });
}

MinMaxStruct PeriodAggregates::minMaxOverSamples(const SampleHistory &manager,
                                                 const WeatherSample *samples, int hours,
                                                 int startIndex, bool use_invalid)
{
    return minMaxOf(manager, hours, startIndex, use_invalid,
                    [samples, startIndex](int index) -> const WeatherSample & {
                        // samples[0] belongs to startIndex, and the array must hold 4 * hours
                        // entries, 96 for a day; nothing here checks its length.
                        return samples[index - startIndex];
                    });
}

MinMaxStruct PeriodAggregates::drawingRange(const MinMaxStruct &converted)
{
    MinMaxStruct range = converted;
    // The record is already converted, so the margin is one degree on the person's own scale. It
    // also gives a flat period some height: 15 to 15 becomes 14 to 16.
    range.min_temp = converted.min_temp - 1;
    range.max_temp = converted.max_temp + 1;
    range.min_dew = converted.min_dew - 1;
    range.max_dew = converted.max_dew + 1;
    range.min_windchill = converted.min_windchill - 1;
    range.max_windchill = converted.max_windchill + 1;
    range.min_rh = 0;
    range.max_rh = 100;
    range.min_cum_precipitation = 0;
    range.valid = true;
    return range;
}

float PeriodAggregates::totalPrecipitation(SampleHistory &manager, int hours, int startIndex,
                                           bool use_invalid)
{
    float sum = 0;
    const int end = startIndex + 4 * hours;
    for (int index = startIndex; index < end; ++index) {
        const WeatherSample sample = manager.sampleRef(index);
        if (counts(sample, use_invalid))
            sum += sample.precipitation_mm;
    }
    // Slots that do not count add nothing, so gaps lower the total. A full day at a steady 1 mm
    // per hour sums to 96 and gives 24 mm before conversion.
    return manager.units().convert(0.25f * sum, SelectorPrecipitation);
}

PeriodAverages PeriodAggregates::averages(SampleHistory &manager, int hours, int startIndex,
                                          bool use_invalid)
{
    // The positions in this array are matched by number in the mean calls below, so a change of
    // order must be made in both places.
    double sums[8] = {};
    int n = 0;
    const int end = startIndex + 4 * hours;
    for (int index = startIndex; index < end; ++index) {
        const WeatherSample s = manager.sampleRef(index);
        if (!counts(s, use_invalid))
            continue;
        sums[0] += s.temperature_C;
        sums[1] += s.dewpoint_C;
        sums[2] += s.windchill_C;
        sums[3] += s.rh;
        sums[4] += s.pressure_mB;
        sums[5] += s.windspeed_kmh;
        sums[6] += s.winddirection_degrees;
        sums[7] += s.precipitation_mm;
        ++n;
    }
    // With no counted sample this avoids dividing by zero and the means are 0 in metric, which the
    // conversion still changes: the temperature then reads 32 in Fahrenheit.
    n = std::max(n, 1);
    const auto mean = [&sums, n](int k) { return float(sums[k] / n); };
    PeriodAverages result;
    result.temperature = manager.units().convert(mean(0), SelectorTemperature);
    result.dewpoint = manager.units().convert(mean(1), SelectorDewpoint);
    result.windchill = manager.units().convert(mean(2), SelectorWindchill);
    result.rh = mean(3);
    result.pressure = manager.units().convert(mean(4), SelectorPressure);
    result.windspeed = manager.units().convert(mean(5), SelectorWindspeed);
    result.winddirection = mean(6);
    // This is the mean hourly rate, not an amount, so the quarter-hour factor of the totals does
    // not apply.
    result.precipitation = manager.units().convert(mean(7), SelectorPrecipitation);
    return result;
}

// Overwrites the record in place and leaves no mark that it did, so running it twice on one record
// would convert the values twice.
void PeriodAggregates::convertMinMaxStruct(const NivoUnits &units, MinMaxStruct *r)
{
    const auto both = [&units](float *minimum, float *maximum, DataSelector selector) {
        *minimum = units.convert(*minimum, selector);
        *maximum = units.convert(*maximum, selector);
    };
    both(&r->min_temp, &r->max_temp, SelectorTemperature);
    both(&r->min_dew, &r->max_dew, SelectorDewpoint);
    both(&r->min_windchill, &r->max_windchill, SelectorWindchill);
    both(&r->min_pressure, &r->max_pressure, SelectorPressure);
    both(&r->min_windspeed, &r->max_windspeed, SelectorWindspeed);
    both(&r->min_precipitation, &r->max_precipitation, SelectorPrecipitation);
    // Uses SelectorPrecipitation because convert returns 0 for the cumulative selector.
    both(&r->min_cum_precipitation, &r->max_cum_precipitation, SelectorPrecipitation);
}

// Returns the field as it stands, in whatever units the record holds at the time.
float PeriodAggregates::item(const MinMaxStruct &r, DataSelector selector, bool maximum)
{
    switch (selector) {
    case SelectorTemperature:
        return maximum ? r.max_temp : r.min_temp;
    case SelectorDewpoint:
        return maximum ? r.max_dew : r.min_dew;
    case SelectorWindchill:
        return maximum ? r.max_windchill : r.min_windchill;
    case SelectorRH:
        return maximum ? r.max_rh : r.min_rh;
    case SelectorPressure:
        return maximum ? r.max_pressure : r.min_pressure;
    case SelectorWindspeed:
        return maximum ? r.max_windspeed : r.min_windspeed;
    case SelectorPrecipitation:
        return maximum ? r.max_precipitation : r.min_precipitation;
    case SelectorCumulativePrecipitation:
        return maximum ? r.max_cum_precipitation : r.min_cum_precipitation;
    case SelectorWinddirection:
        return maximum ? 0.0f : 360.0f;
    default:
        NSLog(QStringLiteral("Error in NivoDataManager:get_min_item_converted. Unknown selector."));
        return 0.0f;
    }
}
