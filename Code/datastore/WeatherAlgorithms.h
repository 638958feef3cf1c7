#pragma once
#include <QtGlobal>

// The two quantities the program derives itself from a reading.
class WeatherAlgorithms final
{
    Q_DISABLE_COPY_MOVE(WeatherAlgorithms)
public:
    static WeatherAlgorithms *sharedInstance();

    // Windchill in C from a temperature in C and a wind speed in km/h; never above the
    // temperature.
    float calcWindChillInC(float temperature_C, float windspeed_kmh) const;
    // Relative humidity in percent, not clamped.
    float calcRHInC(float temperature_C, float dewpoint_C) const;

private:
    WeatherAlgorithms() = default;
};
