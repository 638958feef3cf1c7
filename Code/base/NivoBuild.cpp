/*
 * Takes number and display name from the one compiled-in version text.
 */
#include "NivoBuild.h"

QString NivoBuild::version()
{
    return QStringLiteral(NIVO_VERSION);
}

int NivoBuild::number()
{
    return version().section(u'.', -1).toInt();
}

QString NivoBuild::versionText()
{
    return QStringLiteral("Nivostat ") + version();
}
