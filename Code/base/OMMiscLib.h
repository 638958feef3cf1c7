#pragma once
#include <QString>
#include <optional>

// Small text and number helpers shared across the program.
class OMMiscLib final
{
public:
    OMMiscLib() = delete;

    // A range of character positions into a text.
    struct Range
    {
        qsizetype location = 0;
        qsizetype length = 0;
    };

    // The text between the next left and right markers (letter case ignored) within the range.
    // On success the range moves to just after the right marker; a missing left marker resets
    // its position to 0; a missing right marker leaves it on the left marker.
    static std::optional<QString> getStringWithLeftBound(const QString &left, const QString &right,
                                                         const QString &string, qsizetype length,
                                                         Range *lastRange);
    // Rounds to a whole number; an exact half goes toward zero.
    static float OMroundf(float x);
};
