#pragma once
#include <QString>
#include <cmath>

// The values one check of the rules runs on, in the person's units: the place's latest reading
// and each quantity's change over the last hour.
struct CurrentData
{
    // The store's change over an hour when no reading an hour back exists.
    static constexpr float unknownChange = 10000000.0f;
    static bool isKnownChange(float change) { return std::fabs(change) < 1000000.0f; }

    float currentTemperature = 0;
    float currentDewpoint = 0;
    float currentPressure = 0;
    float currentWindspeed = 0;
    float currentWinddirection = 0;
    float deltaTemperature = 0;
    float deltaDewpoint = 0;
    float deltaPressure = 0;
    float deltaWindspeed = 0;
    QString currentConditionsStr;
};
