#pragma once

// The mean of each quantity over a period.
struct PeriodAverages
{
    float temperature = 0;
    float dewpoint = 0;
    float windchill = 0;
    float rh = 0;
    float pressure = 0;
    float windspeed = 0;
    float winddirection = 0;
    float precipitation = 0;
};
