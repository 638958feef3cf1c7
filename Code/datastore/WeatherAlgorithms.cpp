/*
 * Derives windchill and relative humidity from a reading, through one shared stateless object.
 */
#include "WeatherAlgorithms.h"
#include "base/SharedServices.h"

#include <cmath>

WeatherAlgorithms *WeatherAlgorithms::sharedInstance()
{
    return SharedInstance<WeatherAlgorithms>::get(
        [] { return std::unique_ptr<WeatherAlgorithms>(new WeatherAlgorithms); });
}

float WeatherAlgorithms::calcWindChillInC(float temperature_C, float windspeed_kmh) const
{
    const double v = windspeed_kmh;
    // At 0 °C and 25 km/h this gives about -11.3; in still air the formula gives about 17.5, so
    // the temperature itself is returned.
    const float w = float(33.0 + (double(temperature_C) - 33.0) * 0.045 *
                                     (10.45 + 5.27 * std::sqrt(v) - 0.28 * v));
    return w < temperature_C ? w : temperature_C;
}

float WeatherAlgorithms::calcRHInC(float temperature_C, float dewpoint_C) const
{
    const auto vapourPressure = [](float x) {
        return float(6.11 * std::pow(10.0, 7.5 * double(x) / (237.7 + double(x))));
    };
    // Equal dewpoint and temperature give 100; a higher dewpoint gives more.
    return 100.0f * vapourPressure(dewpoint_C) / vapourPressure(temperature_C);
}
