#pragma once
#include <QString>

// The settings key of a per-place setting. Settings number the places 1-3 while the program
// indexes them 0-2; each function says which one it takes, so the two never mix.
//   locationKey(1, "InUse") == "Location1InUse", locationKeyOfIndex(0, "_URL") == "Location1_URL"
inline QString locationKey(int locationNumber, const char *suffix = "")
{
    return QStringLiteral("Location") + QString::number(locationNumber) +
           QString::fromLatin1(suffix);
}

inline QString locationKeyOfIndex(int locationIndex, const char *suffix = "")
{
    return locationKey(locationIndex + 1, suffix);
}
