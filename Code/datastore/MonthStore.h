#pragma once
#include "MonthFileReader.h"
#include "MonthHolder.h"
#include "NoticeOnce.h"
#include "SlotTime.h"
#include "WeatherSample.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <utility>

class Clock;
class DataStoreHost;

// The month files of one location: the month held in memory, its loading, its saves through
// the save worker, the paths, and the notices about files that disagree with their paths.
// Read only (a profile read beside a running program) nothing is made, set aside or saved.
class MonthStore final
{
    Q_DISABLE_COPY_MOVE(MonthStore)
public:
    MonthStore(int location, const Clock &clock);

    void setHost(DataStoreHost *newHost) { host = newHost; }
    bool isLocationInUse() const;
    void setReadOnly() { readOnly = true; }
    bool isReadOnly() const { return readOnly; }
    // The person chose to quit over corrupt data: nothing more is written.
    void halt() { halted = true; }
    bool isHalted() const { return halted; }

    // Read only, only the months from from's to to's are read (the others read as never
    // written); the span as year * 12 + month - 1, oldest and newest.
    void setReadSpan(const QDateTime &from, const QDateTime &to);
    const std::optional<std::pair<int, int>> &readSpan() const { return span; }
    bool outsideReadSpan(int year, int month) const;

    QString getCorePath() const;
    QString getPathForDate(const QDateTime &date, bool write) const;

    MonthDictionary *month() { return months.month(); }
    const MonthDictionary *month() const { return months.month(); }
    const MonthDictionary *unsavedMonth(int year, int month) const
    {
        return months.unsavedMonth(year, month);
    }
    void markDirty() { months.markDirty(); }
    void noteReading() { months.noteReading(); }
    bool isDirty() const { return months.isDirty(); }
    bool hasUnsavedMonths() const { return months.hasUnsavedMonths(); }
    int unsavedReadingCount() const { return months.unsavedReadingCount(); }
    int lastMonthLoaded() const { return last_month_loaded; }

    // Starts a month (filled with test samples when asked) and holds it; false when the
    // location is not in use.
    bool initialiseMonth(const QDateTime &date, bool genDebugData);
    // Hands the months with changes to the save worker; the files are written after it returns.
    void save();
    void waitForSaves() { months.waitForSaves(); }
    // Forgets what is held, saved or not.
    void discard();
    // Holds the month of a date, the current one as of it: from memory, its file, or started
    // anew (an unreadable file set aside) unless read only.
    void loadCurrentMonthData(const QDateTime &at);
    // Holds the month of a date when it is in memory or on disk.
    bool switchToMonthOf(const QDateTime &date);
    std::optional<QVariantMap> getSampleDict(const QDateTime &date);
    bool setSampleByDate(const QDateTime &date, const QVariantMap &sample);
    // The sample of a month's slot, or none when the month or slot is not there.
    std::optional<WeatherSample> sampleOfSlot(const SlotTime &slot);
    void insertImage(const QDateTime &at, const QByteArray &data);

    // What the start-up build read of a month file already, used once by the next load of it.
    void setReadAhead(const QString &path, MonthFileReader::LoadResult loaded)
    {
        readAhead = {path, std::move(loaded)};
    }
    void dropReadAhead() { readAhead.reset(); }

    // Logs a notice about a file once a run; true when it was new.
    bool logFileNotice(const QString &path, const QString &cause, const QStringList &lines);
    const QStringList &skippedMonthFiles() const { return skippedFiles; }

    void generateDebugArchive();

    // Starts the current month as of a date when there is no file for it (nothing is read).
    void initialiseCurrentMonth(const QDateTime &at) { initialiseCurrentMonth("(no path)", at); }

private:
    bool adoptUnsavedMonth(int year, int month);
    void initialiseCurrentMonth(const char *stage, const QDateTime &at);
    // Holds a month read from its file, its header first made to agree with the path.
    void holdLoadedMonth(int year, int month, const QString &path, MonthDictionary dict);
    void fatalDataSetError(const char *stage);
    // The month file, or what the start-up build read of it already.
    MonthFileReader::LoadResult loadMonthDictionary(const QString &path);
    void setLocationForTest();
    double now() const;

    int which_location = 0;
    const Clock &clock;              // not owned
    DataStoreHost *host = nullptr;   // not owned
    bool halted = false;
    bool readOnly = false;
    MonthHolder months;   // the month held in memory and its dirty flag
    int last_month_loaded = 0;
    NoticeOnce fileNotices;   // month files that disagree with their path or were skipped
    QStringList skippedFiles;
    std::optional<std::pair<int, int>> span;
    std::optional<std::pair<QString, MonthFileReader::LoadResult>> readAhead;   // path, month
};
