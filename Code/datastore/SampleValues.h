#pragma once
#include "DataSelector.h"
#include "NivoUnits.h"
#include "WeatherSample.h"

// One quantity of a sample, read in place.
namespace SampleValues {

// The stored metric value; 0 for a selector that names no field.
inline float metric(const WeatherSample &sample, DataSelector selector)
{
    switch (selector) {
    case SelectorTemperature:
        return sample.temperature_C;
    case SelectorDewpoint:
        return sample.dewpoint_C;
    case SelectorWindchill:
        return sample.windchill_C;
    case SelectorPressure:
        return sample.pressure_mB;
    case SelectorWindspeed:
        return sample.windspeed_kmh;
    case SelectorWinddirection:
        return sample.winddirection_degrees;
    case SelectorPrecipitation:
    case SelectorCumulativePrecipitation:
        return sample.precipitation_mm;
    case SelectorRH:
        return sample.rh;
    default:
        return 0;
    }
}

// In the person's units; the direction and RH as stored.
inline float converted(const NivoUnits &units, float metricValue, DataSelector selector)
{
    return selector == SelectorWinddirection ? metricValue : units.convert(metricValue, selector);
}

}   // namespace SampleValues
