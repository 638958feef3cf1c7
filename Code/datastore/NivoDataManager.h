#pragma once
#include "CurrentReading.h"
#include "DataStoreHost.h"
#include "MinMaxStruct.h"
#include "MonthDictionary.h"
#include "MonthFileReader.h"
#include "MonthHolder.h"
#include "MonthStore.h"
#include "NivoUnits.h"
#include "NoticeOnce.h"
#include "PeriodAverages.h"
#include "Reading.h"
#include "SampleCache.h"
#include "SampleHistory.h"
#include "WeatherSample.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Clock;

// The weather store of one location (index 0-2): its units and its three parts, the month files
// (MonthStore), the history of samples (SampleHistory) and the current reading (CurrentReading).
// It starts them, stores a reading in all three, and answers for them, so that callers keep one
// object per place. The controller makes one per location at start-up: construct, then init().
class NivoDataManager final
{
    Q_DISABLE_COPY_MOVE(NivoDataManager)
public:
    static constexpr int uncachedIndexLimit = SampleHistory::uncachedIndexLimit;

    // No disk work; init() starts the location. "Now" comes from the clock (the program's
    // clock when none is given); the host answers what the store cannot decide alone.
    explicit NivoDataManager(int which_location, const Clock *clock = nullptr,
                             DataStoreHost *host = nullptr);
    ~NivoDataManager();

    // Logs the greeting and runs initLocation.
    void init();
    // Starts reading the place's history into a new cache on a worker thread (threads: the
    // threads it may read month files on), so that several places build at once; the next
    // initLocation waits for it and finishes the start on this thread as it would otherwise.
    // Only for a place just made, before init().
    void startCacheBuild(int threads) { history.startBuild(threads); }
    // The threads for each of that many places building at once: the cores shared out.
    static int cacheBuildThreadsFor(int places)
    {
        return SampleHistory::cacheBuildThreadsFor(places);
    }
    // The threads a build on this thread reads month files on: 0 (the default) one a core,
    // 1 the building thread alone.
    void setCacheBuildThreads(int threads) { history.setCacheBuildThreads(threads); }
    void setHost(DataStoreHost *newHost);
    // The person chose to quit over corrupt data: nothing more is written.
    bool isHalted() const { return months.isHalted(); }
    int whichLocation() const { return which_location; }
    bool isLocationInUse() const { return months.isLocationInUse(); }
    // The place's current conditions text, as the host tells it (empty without a host).
    QString currentConditions() const
    {
        return host ? host->currentConditions(which_location) : QString();
    }

    // Location lifecycle.
    void initLocation();   // (re)starts the location: cache, current month, units, current values
    // Starts the location as initLocation does while touching no file: nothing is made, set
    // aside or saved, so it can read a profile beside a running program. Index 0 is the
    // current slot; a later save does nothing.
    void initLocationReadOnly();
    // Before initLocationReadOnly: only the months from from's to to's are read (the others
    // read as never written), for a command that needs no more.
    void setReadOnlySpan(const QDateTime &from, const QDateTime &to)
    {
        months.setReadSpan(from, to);
    }
    bool isReadOnly() const { return months.isReadOnly(); }
    // The month files the cache builds skipped as unreadable, each once.
    const QStringList &skippedMonthFiles() const { return months.skippedMonthFiles(); }
    void createLocation();
    bool eraseLocation();
    // Saves what is recorded and moves the place's folder aside under the old place's name and
    // today's date (KeptLocationFolder), so that the next initLocation starts a fresh history.
    // The folder's new path; empty when there was none, or with *error when it could not move.
    QString setAsideLocation(const QString &placeName, QString *error);

    // Units.
    float convert(float value, DataSelector selector) const
    {
        return units.convert(value, selector);
    }
    int get_units(DataSelector selector) const { return units.get_units(selector); }
    void set_units();
    const NivoUnits &getUnits() const { return units; }

    // Month files.
    QString getCorePath() const;
    static bool check_Nivo_data_directory();
    QString getPathForDate(const QDateTime &date, bool write) const;
    static int getDaysInMonth(const QDateTime &date);
    static QDateTime firstSecondOfMonth(const QDateTime &date);
    bool initialiseMonth(const QDateTime &date, bool genDebugData);
    // Hands the months with changes to the save worker; the files are written after it returns.
    void saveDataSet();
    // Blocks until every save handed over is on disk or has failed (and was logged).
    void waitForSaves() { months.waitForSaves(); }
    void loadCurrentMonthData();
    // Holds the month of a date, the current one as of it.
    void loadCurrentMonthData(const QDateTime &at);
    bool setSampleByDate(const QDateTime &date, const QVariantMap &sample)
    {
        return months.setSampleByDate(date, sample);
    }
    WeatherSample getSample(const QDateTime &date) { return history.sample(date); }
    bool isDirty() const { return months.isDirty(); }
    bool hasUnsavedMonths() const { return months.hasUnsavedMonths(); }
    // Readings recorded in memory whose month could not be written (yet).
    int unsavedReadingCount() const { return months.unsavedReadingCount(); }
    const MonthDictionary *currentMonthDictionary() const { return months.month(); }

    // Sample cache and time indexing.
    void sampleCacheInit();
    // The same as of a reading's time (seconds since 2001), so the reading that caused the
    // rebuild is the newest index whatever the clock says by then.
    void sampleCacheInit(double at) { history.init(at); }
    bool isCacheBuilt() const { return history.isBuilt(); }
    // The parts, for what works on one of them alone.
    SampleHistory &sampleHistory() { return history; }
    const SampleCache *sampleCache() const { return history.sampleCache(); }
    // The cached sample of an index or a date, or none when it is not cached.
    std::optional<WeatherSample> sampleCacheReadByIndex(int index) const
    {
        return history.readByIndex(index);
    }
    std::optional<WeatherSample> sampleCacheRead(const QDateTime &date)
    {
        return history.read(date);
    }
    // Puts a sample into the cached slot of a date no newer than the newest reading (a gap
    // filled), moving nothing; false when that slot is not cached.
    bool sampleCacheReplace(const QDateTime &date, const QVariantMap &sample)
    {
        return history.replace(date, sample);
    }
    WeatherSample getSampleByIndex(int index) { return history.sampleRef(index); }
    int getIndexFromdate(const QDateTime &date) const { return history.getIndexFromdate(date); }
    // The cache index of the date's slot, or -1 when that slot is not cached.
    int cacheIndexOfDate(const QDateTime &date) const { return history.cacheIndexOfDate(date); }
    // The local time the slot of an index stands for in its month.
    QDateTime getDateFromIndex(int index) const { return history.getDateFromIndex(index); }
    SlotTime slotTimeOfIndex(int index) const { return history.slotTimeOfIndex(index); }
    int getIndexModDay(int index) const { return history.getIndexModDay(index); }
    // The slot within its day of the sample an index reaches (by the cache where it holds the
    // index, else by date).
    int slotOfDayOfIndex(int index) const { return history.slotOfDayOfIndex(index); }
    int getDayOfSample(int index) const;
    quint32 getOldestIndex() const { return history.getOldestIndex(); }
    double getTIofLastSample() const { return history.lastSampleTime(); }
    QDateTime get_date_of_last_sample() const;
    QString setTimeOfLastGoodSample(double seconds);

    // A quantity of the sample at an index, in the person's units (the direction as stored; an
    // RH outside 0-100 reads 50). Reads the sample in place.
    float value(DataSelector selector, int index);
    int isEntryValid(int index);
    QString get_conditions_at_index(int index);
    QString getDateAtIndexAsString(int index);

    // Recording. A reading with temperature, dew point or pressure measured is stored as the
    // slot's real sample, one without as a synthesized one; a precipitation not measured is
    // estimated from the conditions text. A synthesized reading never replaces a real one
    // already in its slot.
    void insert(const Reading &reading, const QByteArray &imagery_sat_data = {},
                bool save_data = true);
    void insert_synth_data(bool save_data);
    // Each quantity's newest measured value and its time, from this run's readings or, after a
    // start, from the history of the last two days; a quantity measured in neither is Missing.
    const Reading &lastMeasured() const { return currentReading.lastMeasured(); }
    static float calc_precipitation(const QString &conditions);

    // Images of the records.
    void insertImage(const QByteArray &data);
    QByteArray getPictureDataByIndex(int index);
    QByteArray getPictureDataByIndex(int index, bool searchRange);
    bool wouldImageSearchLoadMonth(int index) const;
    int getLastImageIndex();

    // The sample of an hour ago.
    WeatherSample sampleHourAgo();
    // A quantity of the sample of an hour ago in the person's units (the direction as stored).
    float valueHourAgo(DataSelector selector);
    // The sample of an hour ago is a reading or synthesized.
    bool isDataValid1HourAgo();

    // The current reading: a quantity's value in the person's units (the direction and RH as
    // they are; 0 for a selector without one), in metric units, and the change in the person's
    // units over the last hour (10000000 with no sample an hour ago; -10000000 for the
    // direction).
    float current(DataSelector selector) const { return currentReading.converted(selector); }
    float currentMetric(DataSelector selector) const { return currentReading.metric(selector); }
    float changeOverHour(DataSelector selector);
    int currentValidation() const { return currentReading.validation(); }
    const WeatherSample &getLatestSample() const { return currentReading.latest(); }
    const WeatherSample &getVoidSample() const { return history.voidSample(); }

    // Aggregates over h hours from index s (s is the newest slot).
    void convertMinMaxStruct(MinMaxStruct *record) const;
    MinMaxStruct initMinMaxOverPeriodInHours(int hours, int startIndex, bool use_invalid)
    {
        return history.minMaxOverPeriod(hours, startIndex, use_invalid);
    }
    // The same over the period's samples, read already (samples[k] at startIndex + k).
    MinMaxStruct initMinMaxOverSamples(const WeatherSample *samples, int hours, int startIndex,
                                       bool use_invalid)
    {
        return history.minMaxOverSamples(samples, hours, startIndex, use_invalid);
    }
    float getTotalPrecipitationOverPeriod(int hours, int startIndex, bool use_invalid)
    {
        return history.totalPrecipitation(hours, startIndex, use_invalid);
    }
    PeriodAverages getAverageOverPeriodInHours(int hours, int startIndex, bool use_invalid)
    {
        return history.averages(hours, startIndex, use_invalid);
    }
    float get_min_item_converted(DataSelector selector) const;
    float get_max_item_converted(DataSelector selector) const;

    // Test and debug data.
    void generateDebugArchive() { months.generateDebugArchive(); }

private:
    bool interpolateSamples();
    // The history's newest sample: index 0's once its reading came, else the newest of the
    // last two days (as synthesized), else index 0's as it is.
    WeatherSample newestSample();
    void recallLastMeasured();
    // After every cache build: a cache made while a reading is being stored keeps that
    // reading as the latest one.
    void afterCacheBuild();
    double now() const;
    QDateTime nowDate() const;

    int which_location = 0;
    const Clock &clock;              // not owned
    DataStoreHost *host = nullptr;   // not owned
    NivoUnits units;
    MonthStore months;
    SampleHistory history;
    CurrentReading currentReading;
    bool keepingOtherZone = false;   // readings are meeting slots recorded in another time zone
};
