#pragma once
#include <QString>

// The reading of the last weather run of a decoder, in the sample record's metric units. A
// value the last run did not deliver keeps its earlier value; only its flag is cleared.
struct DecoderReading
{
    float temperature = 0;   // °C
    bool temperature_received = false;
    float dewpoint = 0;   // °C
    bool dewpoint_received = false;
    float pressure = 0;   // millibars
    bool pressure_received = false;
    float precipitation = 0;   // mm per hour
    bool precipitation_received = false;
    float windspeed = 0;   // km/h
    bool windspeed_received = false;
    float winddirection = 0;   // degrees
    bool winddirection_received = false;
    QString conditions;
    bool conditions_received = false;
};
