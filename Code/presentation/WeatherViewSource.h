#pragma once
#include "datastore/DataSelector.h"

#include <QString>

class NivoDataManager;

// What the weather views read of the running program: the places, their stores and current
// conditions, the unit labels and the graphs' scroll position. The application implements it.
class WeatherViewSource
{
public:
    virtual ~WeatherViewSource() = default;

    // Null before the place's history is loaded.
    virtual NivoDataManager *dataManager(int locationIndex) const = 0;
    virtual bool isLocationInUse(int locationIndex) const = 0;
    virtual QString locationName(int locationIndex) const = 0;
    virtual QString currentConditions(int locationIndex) const = 0;
    virtual QString unitsString(DataSelector selector) const = 0;
    virtual int graphScrollIndex() const = 0;
    virtual bool isBooted() const = 0;
    virtual bool isShuttingDown() const = 0;
};
