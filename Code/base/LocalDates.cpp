#include "LocalDates.h"

#include <QLocale>

namespace LocalDates {

QString dateTimeFormat()
{
    const QLocale locale;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(QLatin1String(":ss"));
    return date + u' ' + time;
}

QString dateTime(const QDateTime &dateTime)
{
    return QLocale().toString(dateTime, dateTimeFormat());
}

}   // namespace LocalDates
