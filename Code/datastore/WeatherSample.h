#pragma once
#include "DataSelector.h"

#include <QString>
#include <cstring>

// Validation codes of a sample.
enum SampleValidation : int
{
    SampleEmpty = 0,         // never written since the month file was created
    SampleSynthesized = 1,   // last known values, defaults, or interpolated across a gap
    SampleReal = 4,          // a reading received from a decoder
    SampleVoid = 8,          // the index lies outside the stored history
};

// One observation of one location for one 15-minute slot, in metric units.
struct WeatherSample
{
    static constexpr int conditionsSize = 128;

    float temperature_C = 0;
    float dewpoint_C = 0;
    float windspeed_kmh = 0;
    float pressure_mB = 0;
    float winddirection_degrees = 0;
    float windchill_C = 0;
    float rh = 0;
    float visibility_km = 0;
    float precipitation_mm = 0;   // rate in mm per hour; a slot's amount is 0.25 times this
    double time_of_sample = 0;    // seconds since 2001-01-01 UTC; -1 synthesized, 0 never written
    char conditions[conditionsSize] = {};
    int validation = SampleEmpty;

    QString conditionsString() const
    {
        return QString::fromUtf8(conditions, qsizetype(strnlen(conditions, conditionsSize)));
    }
    // Stores at most 127 bytes, never splitting a UTF-8 sequence.
    void setConditions(const QString &text)
    {
        const QByteArray bytes = text.toUtf8();
        qsizetype length = std::min<qsizetype>(bytes.size(), conditionsSize - 1);
        while (length > 0 && length < bytes.size() && (uchar(bytes[length]) & 0xC0) == 0x80)
            --length;
        std::memset(conditions, 0, conditionsSize);
        std::memcpy(conditions, bytes.constData(), size_t(length));
    }
};
