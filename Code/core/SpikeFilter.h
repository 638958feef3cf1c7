#pragma once

struct Reading;

// Refuses measured values the weather cannot have made: a change from the place's last
// measured value faster than the limits of the settings allow for the time between them
// (temperature and dew point, pressure, wind speed per 15 minutes), and a dew point above the
// temperature (a humidity over 100 %). A refused value becomes Missing, as one outside its
// plausible range does, and is logged.
class SpikeFilter final
{
public:
    SpikeFilter() = delete;

    // now: seconds since 2001 of the reading; last: the place's last measured values.
    static void apply(Reading &reading, const Reading &last, double now);
};
