#pragma once
#include "datastore/Reading.h"

#include <QString>

// A reading measured in every quantity it is given, windchill and humidity as worked out; a
// negative precipitation is one not measured, which the store estimates from the conditions.
inline Reading measuredReading(float temperature, float dewpoint, float windchill, float rh,
                               float pressure, float windspeed, float winddirection,
                               float precipitation, const QString &conditions = {})
{
    using Source = Reading::Source;
    Reading reading;
    reading.temperature = {temperature, Source::Checked};
    reading.dewpoint = {dewpoint, Source::Checked};
    reading.windchill = {windchill, Source::Computed};
    reading.rh = {rh, Source::Computed};
    reading.pressure = {pressure, Source::Checked};
    reading.windspeed = {windspeed, Source::Checked};
    reading.winddirection = {winddirection, Source::Checked};
    reading.precipitation = {precipitation, precipitation < 0 ? Source::Missing : Source::Checked};
    reading.conditions = conditions;
    return reading;
}

// The same values as carried over from an earlier reading: stored as a synthesized sample.
inline Reading carriedOver(Reading reading)
{
    for (const Reading::Measured &kind : Reading::measuredKinds())
        (reading.*kind.quantity).source = Reading::Source::CarriedOver;
    return reading;
}
