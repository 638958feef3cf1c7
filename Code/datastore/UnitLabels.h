#pragma once
#include "DataSelector.h"
#include <QString>

// The labels shown, and the words spoken, after a value in the chosen units. Each function takes
// the selector and the units type the data manager gives for it (NivoUnits::get_units).
class UnitLabels final
{
public:
    UnitLabels() = delete;

    static QString getUnitsString(DataSelector selector, int units);
    static QString getUnitsDeltaString(DataSelector selector, int units);
    // A localization key, looked up by the caller or by the speech.
    static QString getUnitsStringSpeech(DataSelector selector, int units);
    static QString getUnitsStringAbs(DataSelector selector, int units);
};
