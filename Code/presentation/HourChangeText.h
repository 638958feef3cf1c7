#pragma once
#include <QString>

// The change of a value over the last hour as a key or a page shows it, "(+0.4 in the last
// hour)"; empty for no change to tell (no reading an hour back, or a view of the past).
class HourChangeText final
{
public:
    HourChangeText() = delete;

    static QString of(float change, bool scrolled);
};
