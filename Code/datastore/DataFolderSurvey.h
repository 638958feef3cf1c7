#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the data folder holds for each place: its month files read one by one (off the main
// thread when there are many), with what they hold and every problem found in them.
namespace DataFolderSurvey {
struct MonthFile
{
    int year = 0;
    int month = 0;
    QString path;
    qint64 bytes = 0;
};

struct Place
{
    int locationIndex = 0;
    int months = 0;            // month files on disk
    int monthsRead = 0;        // of those, read without a problem
    qint64 bytes = 0;          // the place's whole folder, journal included
    QDateTime oldestReading;   // invalid when there is none
    QDateTime newestReading;
    qint64 slotCount = 0;     // the slots of the months on disk
    qint64 slotsFilled = 0;   // slots holding a reading or a filled-in value
    qint64 readings = 0;      // slots holding a reading
    QStringList problems;     // one line each, naming the file
};

// The month files of a place, oldest first; files in a year folder that are not month files
// are named in strays.
QList<MonthFile> monthFiles(int locationIndex, QStringList *strays = nullptr);
// Reads every month file of the place; cancelled is asked between files.
Place survey(int locationIndex, const std::function<bool()> &cancelled = {});
// "Location 1/2024/3_Nivo_Data.xml": a file's name below the data folder, for messages.
QString shownName(const QString &path);
// Whether any month file of any place holds a reading or a filled-in value; *where names the
// first one found.
bool holdsReadings(QString *where = nullptr);
}   // namespace DataFolderSurvey
