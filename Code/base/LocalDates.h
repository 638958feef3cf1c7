#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Dates and times in the windows, as the person's locale writes them: the short date with the
// year in full, the time without seconds ("9 Mar 2007 18:00", "3/9/2007 6:00 PM").
namespace LocalDates {
QString dateFormat();
QString timeFormat(bool withSeconds = false);
QString dateTimeFormat();
QString dateTime(const QDateTime &dateTime);
QString date(const QDate &date);
// The time with its seconds, then the date ("18:00:05 9/3/2007"): the log's stamps.
QString timeAndDate(const QDateTime &dateTime);
}   // namespace LocalDates
