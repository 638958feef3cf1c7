#pragma once
#include <QString>

// Tests name per-place settings by their stored names; the program itself uses the typed key
// families of settings/SettingsKeys.h.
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
