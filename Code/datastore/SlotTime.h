#pragma once
#include <QDate>
#include <QDateTime>
#include <QTime>

// A 15-minute slot of a month file: the local wall time it stands for, whatever the clock did
// that day (a slot of a spring-forward hour still names its hour, an autumn hour its one slot).
struct SlotTime
{
    int year = 0;
    int month = 0;   // 1-12
    int slot = 0;    // (day - 1) * 96 + hour * 4 + minute / 15

    bool isValid() const { return year > 0 && month >= 1 && month <= 12 && slot >= 0; }
    int day() const { return slot / 96 + 1; }
    int hour() const { return slot % 96 / 4; }
    int minute() const { return slot % 4 * 15; }
    QDate date() const { return QDate(year, month, day()); }
    QDateTime dateTime() const { return QDateTime(date(), QTime(hour(), minute()), Qt::LocalTime); }
    // The slot after this one, into the next month after its last.
    SlotTime next() const
    {
        SlotTime after = *this;
        if (++after.slot >= QDate(year, month, 1).daysInMonth() * 96) {
            after.slot = 0;
            after.month = month % 12 + 1;
            after.year = month == 12 ? year + 1 : year;
        }
        return after;
    }
};
