#pragma once
#include <QString>

// The compass name of a wind direction in degrees, as the person reads it: form 1 gives the
// 32-point name, any other the 4-point name.
class CompassWords final
{
public:
    CompassWords() = delete;

    static QString name(float degrees, int form);
    static QString moreEnglish(float degrees, int form);
    static QString fullyExpanded(float degrees, int form);
    // The untranslated key of a direction for a family prefix ("", "ME" or "FE").
    static QString key(float degrees, int form, const QString &prefix);
};
