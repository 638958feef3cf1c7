#pragma once

// The range of every quantity over a period; the cum_precipitation fields hold the smallest
// and largest daily precipitation total.
struct MinMaxStruct
{
    float min_temp = 10000;
    float max_temp = -10000;
    float min_dew = 10000;
    float max_dew = -10000;
    float min_windchill = 10000;
    float max_windchill = -10000;
    float min_rh = 100;
    float max_rh = 0;
    float min_pressure = 10000;
    float max_pressure = -10000;
    float min_windspeed = 10000;
    float max_windspeed = -10000;
    float min_precipitation = 10000;
    float max_precipitation = -10000;
    float min_cum_precipitation = 10000;
    float max_cum_precipitation = -10000;
    int start_index = 0;
    int period_in_hours = 0;
    bool valid = false;
};
