#pragma once
#include <QString>

// Moves data kept in the folder layout of versions before 1.20 (one folder per location name)
// to the current one (Location1, Location2, Location3). Runs at every start; does nothing once
// the current layout exists.
class upgradeAssistant final
{
    Q_DISABLE_COPY_MOVE(upgradeAssistant)
public:
    static upgradeAssistant *sharedInstance();

    void run();
    void doVersion120();
    // 1 when the location had an old folder (moved or not), else 0.
    int upgradePath(int locationIndex);
    // The old folder of a location: the data folder and the location's name. Empty for an index
    // outside 0-2, and for a name that is not a plain folder name ("", ".", "..", or one with a
    // "/"), so that a stored name can never reach outside the data folder.
    QString getOldDataPath(int locationIndex) const;
    QString getNewDataPath(int locationIndex) const;

private:
    upgradeAssistant() = default;
};
