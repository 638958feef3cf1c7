#pragma once
#include "MonthFileReader.h"
#include "WeatherSample.h"

#include <QList>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// Reads a location's month files for a cache build on worker threads, a few months ahead of
// the build, and hands them over in the build's order (newest month first). The workers only
// read and parse: they neither log nor read settings.
class CacheMonthReads final
{
    Q_DISABLE_COPY_MOVE(CacheMonthReads)
public:
    struct Month
    {
        int year = 0;
        int month = 0;   // 1-12
        QString path;
    };
    struct Read
    {
        QString path;
        MonthReadStatus status = MonthReadStatus::Missing;
        MonthHeader header;
        std::unique_ptr<WeatherSample[]> samples;   // MonthFilePaths::maximumSamples records
    };

    // The months of the cached years a build starting at (year, month) reads, newest first,
    // back to the oldest month (year * 12 + month - 1) and within the span of months
    // [spanOldest, spanNewest] when given. Reads the paths' settings: call it on the thread
    // that may.
    static QList<Month> scanOrder(int which_location, int year, int month, int oldest,
                                  std::optional<std::pair<int, int>> span = std::nullopt);

    // Reads one month for the cache: the fast reader (the property-list parser where it
    // declines) when fast, through the month's kept samples when they hold, else the
    // property-list parser.
    static MonthReadStatus readMonth(const QString &path, bool fast, MonthHeader *header,
                                     WeatherSample *samples);

    // Starts the workers at once.
    CacheMonthReads(QList<Month> months, bool fast, int workers);
    ~CacheMonthReads();   // stops the workers; months not taken are dropped

    // The next month in scan order, read; null when it is not the one asked for (the scan
    // went elsewhere) or the list is done. The read stays valid until the next call.
    Read *next(int year, int month);

private:
    struct Slot
    {
        Read read;
        bool done = false;
    };
    void work();

    const QList<Month> months;
    const bool fast;
    const size_t window;   // months read ahead of the build at most
    std::vector<Slot> pending;

    std::mutex mutex;
    std::condition_variable changed;
    size_t nextToRead = 0;
    size_t taken = 0;   // months handed over so far
    bool stopping = false;
    std::vector<std::thread> threads;
};
