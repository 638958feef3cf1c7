#pragma once
#include <QDateTime>
#include <QString>

// Where a location's month files live: NivoData/LocationN/YYYY/M_Nivo_Data.xml, the year and
// month taken in local time; and the calendar arithmetic of a month's 15-minute slots.
class MonthFilePaths final
{
public:
    MonthFilePaths() = delete;

    static constexpr int slotsPerDay = 96;
    static constexpr int maximumSamples = 31 * slotsPerDay;   // 2976

    // The location folder, or an empty string when which_location is not 0-2.
    static QString getCorePath(int which_location);
    // Creates the data folder when missing; false when it cannot be made.
    static bool check_Nivo_data_directory();
    // The month file of a date, or an empty string when the location or year folder is missing
    // and write is false (with write true the folders are created). The file need not exist.
    static QString getPathForDate(int which_location, const QDateTime &date, bool write);
    // The same for a month (1-12) of a year.
    static QString getPathForMonth(int which_location, int year, int month, bool write);
    // The same path without looking at the disk.
    static QString pathForMonth(int which_location, int year, int month);
    // The oldest month, up to (year, month), with a file in the location folder, as
    // year * 12 + month - 1; that of (year, month) itself when none is older.
    static int oldestMonthOnDisk(int which_location, int year, int month);

    static int getDaysInMonth(const QDateTime &date);
    static int daysInMonth(int year, int month);
    static bool isLeapYear(int year);
    // Day 1, 00:00:01 local time, of the date's month.
    static QDateTime firstSecondOfMonth(const QDateTime &date);
    // (day - 1) * 96 + hour * 4 + minute / 15, local time.
    static int slotOfDate(const QDateTime &date);
};
