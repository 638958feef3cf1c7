/*
 * Keeps a place's current values in metric units and converts them when they are asked for, so a
 * change of units needs no update here. The current values and the latest sample are separate: the
 * take methods write the former, resetLatest() the latter. Units are held by reference and must
 * outlive the object.
 */
#include "CurrentReading.h"

#include "NivoUnits.h"
#include "SampleValues.h"
#include "base/LogManager.h"

void CurrentReading::takeNewest(const WeatherSample &newest)
{
    values.temperature_C = newest.temperature_C;
    values.dewpoint_C = newest.dewpoint_C;
    values.pressure_mB = newest.pressure_mB;
    values.windspeed_kmh = newest.windspeed_kmh;
    values.winddirection_degrees = newest.winddirection_degrees;
    values.validation = newest.validation;
}

void CurrentReading::takeReading(const WeatherSample &reading)
{
    values = reading;
}

float CurrentReading::metric(DataSelector selector) const
{
    return SampleValues::metric(values, selector);
}

float CurrentReading::converted(DataSelector selector) const
{
    switch (selector) {
    case SelectorTemperature:
    case SelectorDewpoint:
    case SelectorWindchill:
    case SelectorPressure:
    case SelectorWindspeed:
    case SelectorPrecipitation:
    case SelectorWinddirection:
    case SelectorRH:
        return SampleValues::converted(units, metric(selector), selector);
    default:
        NSLog(QStringLiteral("Reached end of get_current_value_converted decode chain!"));
        return 0.0f;
    }
}

float CurrentReading::changeSince(const WeatherSample &hourAgo, DataSelector selector) const
{
    // This comes before the selector is looked at, so without a reading then the direction gives
    // 10000000 as well.
    if (hourAgo.validation != SampleReal && hourAgo.validation != SampleSynthesized)
        return 10000000.0f;
    switch (selector) {
    case SelectorTemperature:
    case SelectorDewpoint:
    case SelectorWindchill:
    case SelectorPressure:
    case SelectorWindspeed:
    case SelectorPrecipitation:
    case SelectorRH:
        // Both values are converted before subtracting, since a unit may have an offset. From 10
        // to 12 °C is 50 to 53.6 °F, a change of 3.6; converting the difference of 2 would give
        // 35.6.
        return converted(selector) -
               SampleValues::converted(units, SampleValues::metric(hourAgo, selector), selector);
    case SelectorWinddirection:
        return -10000000.0f;
    default:
        NSLog(QStringLiteral("Reached end of get_hour_delta decode chain!"));
        return 0.0f;
    }
}

void CurrentReading::resetLatest()
{
    // Plausible placeholder values, marked as synthesized so that they do not pass for a
    // measurement. Fields not set here keep what they held.
    latestSample.temperature_C = 10.0f;
    latestSample.dewpoint_C = 10.0f;
    latestSample.windspeed_kmh = 0;
    latestSample.pressure_mB = 1000.0f;
    latestSample.winddirection_degrees = 180.0f;
    latestSample.precipitation_mm = 0;
    latestSample.validation = SampleSynthesized;
}
