#pragma once
#include "MinMaxStruct.h"
#include "MonthFileReader.h"
#include "PeriodAverages.h"
#include "SampleCache.h"
#include "SlotTime.h"
#include "WeatherSample.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CacheMonthReads;
class Clock;
class DataStoreHost;
class MonthStore;
class NivoUnits;
class QElapsedTimer;

// The history of one location: the sample cache built from its month files (on a worker
// thread at start-up, or here), the index of its slots (0 the newest, counting back in
// quarter hours), reads by index or date, and aggregates over periods of it.
class SampleHistory final
{
    Q_DISABLE_COPY_MOVE(SampleHistory)
public:
    static constexpr int uncachedIndexLimit = 210239;   // 6 x 365 x 96 - 1

    SampleHistory(int location, const Clock &clock, MonthStore &months, const NivoUnits &units);
    ~SampleHistory();

    void setHost(DataStoreHost *newHost) { host = newHost; }
    // Run after every build, before the current month is loaded.
    void setAfterBuild(std::function<void()> step) { afterBuild = std::move(step); }
    const NivoUnits &units() const { return placeUnits; }

    // Building. See NivoDataManager for the start-up build on a worker thread.
    void startBuild(int threads);
    bool isBuildingInBackground() const { return background != nullptr; }
    // Waits for a build on a worker thread to end, keeping what it made.
    void joinBackgroundBuild();
    // Waits for it and forgets it.
    void dropBackgroundBuild();
    // Waits for a build on a worker thread and finishes it here; false when there was none.
    bool finishBackgroundBuild();
    static int cacheBuildThreadsFor(int places);
    void setCacheBuildThreads(int threads) { cacheBuildThreads = threads; }
    void init(double at);
    // A read-only start: the fast build, else the careful one.
    void initReadOnly(const QDateTime &at);
    bool isBuilt() const { return cache && cache->isBuilt(); }
    const SampleCache *sampleCache() const { return cache.get(); }
    // Forgets the history (its files were erased or moved).
    void clear();

    // Reads and writes.
    std::optional<WeatherSample> readByIndex(int index) const;
    std::optional<WeatherSample> read(const QDateTime &date);
    void write(const QVariantMap &sample, double at);
    bool replace(const QDateTime &date, const QVariantMap &sample);
    // The sample an index reaches, by the cache, else its month file; void outside the history.
    // The reference stays good until the next read.
    const WeatherSample &sampleRef(int index);
    WeatherSample sample(const QDateTime &date);
    // One quantity of the sample an index reaches, in metric units: from the cache in place,
    // else as sampleRef reads it.
    float metricAt(DataSelector selector, int index);
    const WeatherSample &voidSample() const { return void_sample; }

    // Index and time.
    int getIndexFromdate(const QDateTime &date) const;
    int cacheIndexOfDate(const QDateTime &date) const;
    QDateTime getDateFromIndex(int index) const;
    SlotTime slotTimeOfIndex(int index) const;
    int getIndexModDay(int index) const;
    int slotOfDayOfIndex(int index) const;
    quint32 getOldestIndex() const;
    double lastSampleTime() const { return last_good_sample_time; }
    void setLastSampleTime(double seconds) { last_good_sample_time = seconds; }

    // Aggregates over h hours from index s (s is the newest slot); the ranges also become the
    // current drawing range.
    MinMaxStruct minMaxOverPeriod(int hours, int startIndex, bool use_invalid);
    MinMaxStruct minMaxOverSamples(const WeatherSample *samples, int hours, int startIndex,
                                   bool use_invalid);
    float totalPrecipitation(int hours, int startIndex, bool use_invalid);
    PeriodAverages averages(int hours, int startIndex, bool use_invalid);
    const MinMaxStruct &drawingRange() const { return min_max_current; }

private:
    // What a build on a worker thread leaves to be logged and asked on the main thread.
    struct DeferredNotes
    {
        struct Notice
        {
            QString subject;
            QString cause;
            QStringList lines;
        };
        struct EmptyMonth
        {
            int year = 0;
            int month = 0;
            QString path;
        };
        std::vector<Notice> notices;
        std::optional<EmptyMonth> emptyMonth;
    };
    struct BackgroundBuild;
    SampleCache::MonthRead readMonthForCache(int year, int month, WeatherSample *records,
                                             int *count, bool fast, bool past,
                                             CacheMonthReads *reads, DeferredNotes *deferred);
    SampleCache::MonthRead emptyCurrentMonth(WeatherSample *records, int *count, int samples);
    void noteFile(DeferredNotes *deferred, const QString &path, const QString &cause,
                  const QStringList &lines);
    void askAboutEmptyMonth(int year, int month, const QString &path);
    bool buildCache(bool fast, const QDateTime &at);
    bool fillCache(SampleCache &target, bool fast, QDate today, int currentSlot, int oldest,
                   CacheMonthReads *reads, DeferredNotes *deferred);
    void completeInit(bool built, const QDateTime &date, const QElapsedTimer &took);
    double now() const;

    int which_location = 0;
    const Clock &clock;              // not owned
    MonthStore &months;              // not owned
    const NivoUnits &placeUnits;     // not owned
    DataStoreHost *host = nullptr;   // not owned
    std::function<void()> afterBuild;

    std::unique_ptr<SampleCache> cache;
    int cacheBuildThreads = 0;
    std::unique_ptr<BackgroundBuild> background;   // a start-up build on a worker thread
    double last_good_sample_time = 0;
    WeatherSample readSample;   // the sample the last read by index reached
    WeatherSample void_sample;
    MinMaxStruct min_max_current;
};
