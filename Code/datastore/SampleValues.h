#pragma once
#include "DataSelector.h"
#include "NivoUnits.h"
#include "SampleCache.h"
#include "WeatherSample.h"

#include <optional>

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

// The cache's column of the field metric() reads; none for a selector that names no field.
inline std::optional<SampleCache::Field> cacheField(DataSelector selector)
{
    switch (selector) {
    case SelectorTemperature:
        return SampleCache::Temperature;
    case SelectorDewpoint:
        return SampleCache::Dewpoint;
    case SelectorWindchill:
        return SampleCache::Windchill;
    case SelectorPressure:
        return SampleCache::Pressure;
    case SelectorWindspeed:
        return SampleCache::Windspeed;
    case SelectorWinddirection:
        return SampleCache::Winddirection;
    case SelectorPrecipitation:
    case SelectorCumulativePrecipitation:
        return SampleCache::Precipitation;
    case SelectorRH:
        return SampleCache::RH;
    default:
        return std::nullopt;
    }
}

// In the person's units; the direction and RH as stored.
inline float converted(const NivoUnits &units, float metricValue, DataSelector selector)
{
    return selector == SelectorWinddirection ? metricValue : units.convert(metricValue, selector);
}

}   // namespace SampleValues
