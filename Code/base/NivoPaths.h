#pragma once
#include <QString>

// Where the program's files live: the resource folder beside the binary and the per-user
// folders under the XDG homes.
namespace NivoPaths {
// --resources, else <exe dir>/../share/nivostat, else <exe dir>/Resources.
void setResourceDir(const QString &dir);
QString resourceDir();
bool isSystemInstall();   // resources found in <exe dir>/../share/nivostat
QString decoderDir();     // <resources>/Decoders
// Where the decoders' working files go: $XDG_CACHE_HOME/Nivostat/Decoders, never the
// resources (an installation, or a copy shared by several profiles).
QString decoderWorkingDir();
QString dataHome();   // $XDG_DATA_HOME/Nivostat
// A path setting with a leading "~" (alone or before "/") as the home folder.
QString expandTilde(const QString &path);
QString nivoDataDir();   // $XDG_DATA_HOME/Nivostat/NivoData
QString cacheHome();     // $XDG_CACHE_HOME/Nivostat
QString localizationFile();
}   // namespace NivoPaths
