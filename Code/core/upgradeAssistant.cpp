/*
 * Renames the data folders of the three locations from their stored names to numbered ones, and
 * copies those names into the LocationSearch settings. run() leads to doVersion120(), where the
 * first location alone decides whether anything happens; upgradePath() then handles the locations
 * one by one. A failed rename is logged and does not stop the others.
 */
#include "upgradeAssistant.h"
#include "base/SharedServices.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
}   // namespace

upgradeAssistant *upgradeAssistant::sharedInstance()
{
    return SharedInstance<upgradeAssistant>::get(
        [] { return std::unique_ptr<upgradeAssistant>(new upgradeAssistant); });
}

void upgradeAssistant::run()
{
    doVersion120();
}

QString upgradeAssistant::getOldDataPath(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex > 2)
        return {};
    const QString name =
        SettingsStore::sharedInstance()->stringForKey(Keys::Location.ofIndex(locationIndex));
    // "." would give the data folder itself and ".." its parent, and upgradePath() would then
    // rename that whole folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    return NivoPaths::nivoDataDir() + QLatin1Char('/') + name;
}

QString upgradeAssistant::getNewDataPath(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex > 2)
        return {};
    return NivoPaths::nivoDataDir() + QStringLiteral("/Location%1").arg(locationIndex + 1);
}

int upgradeAssistant::upgradePath(int locationIndex)
{
    const QString oldPath = getOldDataPath(locationIndex);
    const QString newPath = getNewDataPath(locationIndex);
    if (!isFolder(oldPath) || newPath.isEmpty())
        return 0;
    const QString number = QString::number(locationIndex + 1);
    // With index 1 and the stored name Home, the folder Home becomes Location2. An existing target
    // is left untouched and logged as an error.
    if (!QFileInfo::exists(newPath) && QDir().rename(oldPath, newPath))
        logEntry(
            Localization::text(QStringLiteral("Updated Location %1 to 1.20 spec").arg(number)));
    else
        logEntry(Localization::text(
            QStringLiteral("Error: Couldn't update  Location %1 to 1.20 spec").arg(number)));
    return 1;
}

void upgradeAssistant::doVersion120()
{
    // A first location already named Location1 has the same old and new path, so it stops here as
    // well.
    if (!isFolder(getOldDataPath(0)) || QFileInfo::exists(getNewDataPath(0)))
        return;
    logEntry(Localization::text(QStringLiteral("Update120")));
    int found = 0;
    for (int location = 0; location < 3; ++location)
        found += upgradePath(location);
    if (found > 0) {
        SettingsStore *settings = SettingsStore::sharedInstance();
        // The names of all three locations are copied, including those without an old folder.
        // setString takes the value first and the key second.
        for (int location = 0; location < 3; ++location)
            settings->setString(settings->stringForKey(Keys::Location.ofIndex(location)),
                                Keys::LocationSearch.ofIndex(location));
        settings->synchronize();
    }
    logEntry(Localization::text(QStringLiteral("Update complete")));
}
