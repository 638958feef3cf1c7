#pragma once
#include <QString>

// The reading of the last weather run of a decoder, in the sample record's metric units. A
// value the last run did not deliver keeps its earlier value; only its flag is cleared.
struct DecoderReading
{
    // The conditions text is cut to this many UTF-8 bytes, what a sample holds.
    static constexpr qsizetype conditionsBytes = 127;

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
    QString conditions;   // at most conditionsBytes in UTF-8
    bool conditions_received = false;
};
