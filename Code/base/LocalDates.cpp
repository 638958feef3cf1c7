/*
 * Builds date and time patterns from the default locale's short formats and uses them to write
 * dates as text.
 */
#include "LocalDates.h"

#include <QLocale>

namespace LocalDates {

QString dateFormat()
{
    QString date = QLocale().dateFormat(QLocale::ShortFormat);
    // The test keeps a four-digit year from being doubled to "yyyyyyyy".
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return date;
}

QString timeFormat(bool withSeconds)
{
    QString time = QLocale().timeFormat(QLocale::ShortFormat);
    const bool hasSeconds = time.contains(QLatin1String("ss"));
    if (!withSeconds)
        time.remove(QLatin1String(":ss"));
    else if (!hasSeconds)
        time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return time;
}

QString dateTimeFormat()
{
    return dateFormat() + u' ' + timeFormat();
}

QString dateTime(const QDateTime &dateTime)
{
    return QLocale().toString(dateTime, dateTimeFormat());
}

QString date(const QDate &date)
{
    return QLocale().toString(date, dateFormat());
}

QString timeAndDate(const QDateTime &dateTime)
{
    return QLocale().toString(dateTime, timeFormat(true) + u' ' + dateFormat());
}

}   // namespace LocalDates
