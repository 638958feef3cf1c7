/*
 * Builds the web paths from the webPath setting at each call, so nothing is cached; no folder is
 * created.
 */
#include "WebFolder.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "base/NivoPaths.h"

QString webBaseFolder()
{
    return NivoPaths::expandTilde(SettingsStore::sharedInstance()->stringForKey(Keys::webPath));
}

QString webFolder()
{
    return webBaseFolder() + QStringLiteral("/NivoWeb");
}

QString webTemporaryFolder()
{
    return webBaseFolder() + QStringLiteral("/NivoTemp/");
}
