#pragma once
#include <QString>

// What a location's data store needs from the application above it. The controller implements
// it; without one (tests, tools) the store reads the settings itself and answers alone.
class DataStoreHost
{
public:
    enum class CorruptDataAnswer
    {
        Quit,      // stop now, so the person can restore the files from a back-up
        Replace,   // carry on; the bad month is replaced when it is the current one
    };

    virtual ~DataStoreHost() = default;

    virtual bool isLocationInUse(int locationIndex) const = 0;
    virtual QString currentConditions(int locationIndex) const = 0;
    // An empty month file turned up while the history was read (location number 1-3).
    virtual CorruptDataAnswer askAboutCorruptData(int locationNumber, int month, int year) = 0;
    // No month could be made to record into: tell the person (alertText) and quit in order.
    virtual void fatalStop(const QString &alertText) = 0;
};
