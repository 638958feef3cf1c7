#pragma once
#include "DataSelector.h"
#include "Reading.h"
#include "WeatherSample.h"

class NivoUnits;

// A place's current values in metric units: those of the last reading stored or, after a start,
// of the history's newest sample; the latest sample as recorded; and each quantity's newest
// measured value.
class CurrentReading final
{
    Q_DISABLE_COPY_MOVE(CurrentReading)
public:
    explicit CurrentReading(const NivoUnits &placeUnits) : units(placeUnits) {}

    // The history's newest sample stands for the current values (wind chill, RH and
    // precipitation keep theirs).
    void takeNewest(const WeatherSample &newest);
    // A reading being stored: every value and its validation.
    void takeReading(const WeatherSample &reading);

    // The current value in metric units; 0 for a selector without one.
    float metric(DataSelector selector) const;
    // The same in the person's units (the direction and RH as they are); 0, and a log entry,
    // for a selector without one.
    float converted(DataSelector selector) const;
    int validation() const { return values.validation; }
    // Real or synthesized: a void state (an empty history answered) is no data.
    bool isKnown() const
    {
        return values.validation == SampleReal || values.validation == SampleSynthesized;
    }
    // The change in the person's units from the sample an hour ago to now: 10000000 with no
    // reading then, -10000000 for the direction (no change is told for it).
    float changeSince(const WeatherSample &hourAgo, DataSelector selector) const;

    // The sample the last reading made (a default one before any).
    const WeatherSample &latest() const { return latestSample; }
    WeatherSample &latest() { return latestSample; }
    void resetLatest();

    const Reading &lastMeasured() const { return measured; }
    Reading &lastMeasured() { return measured; }

    // A synthesized reading met a real one in its slot (told once until a reading is stored).
    bool keptRealSample = false;

private:
    const NivoUnits &units;
    WeatherSample values;
    WeatherSample latestSample;
    Reading measured;
};
