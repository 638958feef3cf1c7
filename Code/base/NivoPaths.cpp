/*
 * Builds path strings from the executable's folder and the per-user XDG folders, without creating
 * anything on disk. The folder stored by setResourceDir goes first in resourceDir, on which
 * decoderDir and localizationFile build, so it has to be set before they are asked. The
 * executable's folder is known only once the application object exists.
 */
#include "NivoPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}

QString installedDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/nivostat"));
}
}   // namespace

void NivoPaths::setResourceDir(const QString &dir)
{
    // Stored as an absolute path, so a later change of working directory does not move it; an
    // empty text clears the choice.
    overrideDir() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

bool NivoPaths::isSystemInstall()
{
    return overrideDir().isEmpty() && QFileInfo(installedDir()).isDir();
}

QString NivoPaths::resourceDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    if (isSystemInstall())
        return installedDir();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Resources");
}

QString NivoPaths::decoderDir()
{
    return resourceDir() + QStringLiteral("/Decoders");
}

QString NivoPaths::decoderWorkingDir()
{
    // Never inside the resources: an installation, or a copy shared by several profiles.
    return cacheHome() + QStringLiteral("/Decoders");
}

QString NivoPaths::dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Nivostat");
}

QString NivoPaths::nivoDataDir()
{
    return dataHome() + QStringLiteral("/NivoData");
}

QString NivoPaths::cacheHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Nivostat");
}

QString NivoPaths::localizationFile()
{
    return resourceDir() + QStringLiteral("/Localizable.json");
}

QString NivoPaths::expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Only the person's own home is expanded: "~/maps" keeps its slash through mid(1), while
    // "~other/maps" comes back unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}
