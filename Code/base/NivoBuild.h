#pragma once
#include <QString>

// The program's version and build number, both taken from the one version in the top
// CMakeLists.txt (major.minor.build).
namespace NivoBuild {
QString version();   // "1.0.8989"
int number();        // 8989, the last part of the version
// How every window, page and message names this version: "Nivostat 1.0.8989".
QString versionText();
}   // namespace NivoBuild
