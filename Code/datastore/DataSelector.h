#pragma once

// The integer that names a quantity everywhere in the program.
enum DataSelector : int
{
    SelectorNone = 0,
    SelectorTemperature = 1,
    SelectorDewpoint = 2,
    SelectorWindchill = 3,
    SelectorPressure = 4,
    SelectorWindspeed = 5,
    SelectorWinddirection = 6,
    SelectorPrecipitation = 7,
    SelectorCumulativePrecipitation = 8,
    SelectorRH = 9,
};
