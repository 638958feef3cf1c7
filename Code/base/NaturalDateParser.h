#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// Reads the date texts a person types or the program shows, relative to a "now":
//   the program's own forms        "18-Dec-2026, 14:30", "14:30 12/18/26", "18-Dec-2026 at 14:30",
//                                  "18-Dec-2026", "14:30:05 18-Dec-26"
//   ISO 8601                       "2026-12-18", "2026-12-18T14:30", "2026-12-18 14:30:05+01:00"
//   words                          "now", "present", "today", "yesterday", "tomorrow"
//   weekdays                       "Monday" (the latest, today included), "last Monday" (before
//                                  today), "next Monday" (after today)
//   a time alone or after a day    "14:30", "9am", "yesterday 09:00", "last Friday at 6 pm",
//                                  "today at noon", "midnight"
//   spans back                     "3 hours ago", "an hour ago", "2 days ago", "1 week ago"
//                                  (also minutes, months and years)
// A day word without a time keeps the time of day of now, so "yesterday" is one day back.
// Case and spacing do not matter; a text without a zone is local time.
class NaturalDateParser final
{
public:
    NaturalDateParser() = delete;

    // The date a text names, or none when the text is not understood.
    static std::optional<QDateTime> parse(const QString &text, const QDateTime &now);
    // The same relative to the program's clock.
    static std::optional<QDateTime> dateWithNaturalLanguageString(const QString &text);
    // As the windows take a typed date: a text not understood gives the program's current time.
    static QDateTime dateOrNow(const QString &text, bool *understood = nullptr);
};
