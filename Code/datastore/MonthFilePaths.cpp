/*
 * Turns a location number and a month into the path of its month file, and does the calendar
 * arithmetic for months and slots. getPathForMonth checks the folders and can create them, while
 * pathForMonth only builds the text and leaves the disk alone. Dates are converted to local time
 * before their year, month, day or slot is taken. An empty string means that there is no usable
 * path.
 */
#include "MonthFilePaths.h"

#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <algorithm>

// Locations count from 0 but their folders from 1: location 0 is kept in Location1.
QString MonthFilePaths::getCorePath(int which_location)
{
    if (which_location < 0 || which_location > 2)
        return {};
    return NivoPaths::nivoDataDir() + QStringLiteral("/Location") +
           QString::number(which_location + 1);
}

bool MonthFilePaths::check_Nivo_data_directory()
{
    const QString dataDir = NivoPaths::nivoDataDir();
    if (QDir(dataDir).exists())
        return true;
    if (!QDir().mkpath(dataDir))
        return false;
    LogManager::sharedInstance()->do_log_entry(QStringLiteral("Made data directory in ~/Library"));
    return true;
}

QString MonthFilePaths::getPathForDate(int which_location, const QDateTime &date, bool write)
{
    const QDate local = date.toLocalTime().date();
    return getPathForMonth(which_location, local.year(), local.month(), write);
}

QString MonthFilePaths::getPathForMonth(int which_location, int year, int month, bool write)
{
    const QString core = getCorePath(which_location);
    if (core.isEmpty())
        return {};
    // With write false nothing is created and a missing folder gives an empty path. A path that is
    // returned vouches for the folders only; the file itself may not exist.
    if (!QDir(core).exists() && (!write || !QDir().mkpath(core)))
        return {};

    const QString yearName = QString::number(year);
    const QString yearPath = core + QLatin1Char('/') + yearName;
    if (!QDir(yearPath).exists()) {
        if (!write || !QDir().mkpath(yearPath))
            return {};
        LogManager::sharedInstance()->do_log_entry(NivoFormat::format(
            QStringLiteral("Made directory for year %@. Path: %@"), {yearName, yearPath}));
    }
    return yearPath + QLatin1Char('/') + QString::number(month) + QStringLiteral("_Nivo_Data.xml");
}

QString MonthFilePaths::pathForMonth(int which_location, int year, int month)
{
    const QString core = getCorePath(which_location);
    if (core.isEmpty())
        return {};
    return core + QLatin1Char('/') + QString::number(year) + QLatin1Char('/') +
           QString::number(month) + QStringLiteral("_Nivo_Data.xml");
}

int MonthFilePaths::oldestMonthOnDisk(int which_location, int year, int month)
{
    // Months are numbered year * 12 + month - 1 so that they compare as plain integers across
    // years: March 2024 is 2024 * 12 + 2 = 24290, and dividing by 12 gives back 2024, remainder 2.
    const int newest = year * 12 + month - 1;
    const QString core = getCorePath(which_location);
    if (core.isEmpty())
        return newest;
    QList<int> years;
    for (const QString &name : QDir(core).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int folderYear = name.toInt(&ok);
        if (ok && name.size() == 4 && folderYear >= 1900 && folderYear <= year)
            years.append(folderYear);
    }
    // The first file found ends the search, so the years must be in ascending order.
    std::sort(years.begin(), years.end());
    for (const int folderYear : years) {
        // Stops short of the given month, which is the answer anyway when no older file exists.
        for (int m = 1; m <= 12 && folderYear * 12 + m - 1 < newest; ++m) {
            if (QFileInfo::exists(pathForMonth(which_location, folderYear, m)))
                return folderYear * 12 + m - 1;
        }
    }
    return newest;
}

bool MonthFilePaths::isLeapYear(int year)
{
    // 2000 and 2024 are leap years, 1900 is not.
    return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
}

int MonthFilePaths::daysInMonth(int year, int month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && isLeapYear(year))
        return 29;
    return days[month - 1];
}

int MonthFilePaths::getDaysInMonth(const QDateTime &date)
{
    const QDate local = date.toLocalTime().date();
    return daysInMonth(local.year(), local.month());
}

QDateTime MonthFilePaths::firstSecondOfMonth(const QDateTime &date)
{
    const QDate local = date.toLocalTime().date();
    return QDateTime(QDate(local.year(), local.month(), 1), QTime(0, 0, 1), Qt::LocalTime);
}

// Counts quarter hours of local clock time from 0. With 96 slots a day, the 2nd at 13:50 is 96 +
// 52 + 3 = 151. When clocks go back, the repeated hour falls on the same slots again.
int MonthFilePaths::slotOfDate(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    return (local.date().day() - 1) * slotsPerDay + local.time().hour() * 4 +
           local.time().minute() / 15;
}
