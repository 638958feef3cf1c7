#pragma once
#include "DataSelector.h"
#include "MinMaxStruct.h"
#include "PeriodAverages.h"
#include "WeatherSample.h"

class SampleHistory;
class NivoUnits;

// Ranges, totals and means of a location's samples over h hours from a start index (the
// newest slot of the period), read through the data manager's cache.
class PeriodAggregates final
{
public:
    PeriodAggregates() = delete;

    // Only readings (validation 4) count unless use_invalid is set; void samples never do.
    static MinMaxStruct minMaxOverPeriod(SampleHistory &manager, int hours, int startIndex,
                                         bool use_invalid);
    // The same over samples already read: samples[k] is the one at startIndex + k, for each k
    // below 4 × hours.
    static MinMaxStruct minMaxOverSamples(const SampleHistory &manager,
                                          const WeatherSample *samples, int hours, int startIndex,
                                          bool use_invalid);
    // The range a graph draws: temperatures widened by one unit each way, RH 0-100, daily
    // totals from 0.
    static MinMaxStruct drawingRange(const MinMaxStruct &converted);
    static float totalPrecipitation(SampleHistory &manager, int hours, int startIndex,
                                    bool use_invalid);
    static PeriodAverages averages(SampleHistory &manager, int hours, int startIndex,
                                   bool use_invalid);
    static void convertMinMaxStruct(const NivoUnits &units, MinMaxStruct *record);
    // The field of a selector; wind direction gives 360 as minimum and 0 as maximum.
    static float item(const MinMaxStruct &record, DataSelector selector, bool maximum);
};
