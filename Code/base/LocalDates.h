#pragma once
#include <QDateTime>
#include <QString>

// Dates and times in the windows, as the person's locale writes them: the short date with the
// year in full, the time without seconds ("9 Mar 2007 18:00", "3/9/2007 6:00 PM").
namespace LocalDates {
QString dateTimeFormat();
QString dateTime(const QDateTime &dateTime);
}   // namespace LocalDates
