#pragma once
#include <QString>

// The precipitation rate a conditions text suggests, for decoders that deliver none.
class PrecipitationEstimate final
{
public:
    PrecipitationEstimate() = delete;

    // mm per hour; 0 for a text that names no precipitation.
    static float calc_precipitation(const QString &conditions);
};
