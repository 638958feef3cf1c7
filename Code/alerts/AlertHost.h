#pragma once
#include <QString>

class NivoDataManager;

// What the alerts read from the application: a place's store and its current conditions.
class AlertHost
{
public:
    virtual ~AlertHost() = default;

    // The data store of a place (index 0-2), or null when it is not loaded.
    virtual NivoDataManager *alertDataManager(int locationIndex) const = 0;
    // The conditions text of the place's latest reading, as the decoder gave it.
    virtual QString currentConditions(int locationIndex) const = 0;
};
