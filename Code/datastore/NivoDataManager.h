#pragma once
#include "DataStoreHost.h"
#include "MinMaxStruct.h"
#include "MonthDictionary.h"
#include "MonthFileReader.h"
#include "MonthHolder.h"
#include "NivoUnits.h"
#include "NoticeOnce.h"
#include "PeriodAverages.h"
#include "SampleCache.h"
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

class CacheMonthReads;
class Clock;
class QElapsedTimer;

// The weather store of one location (index 0-2): its units, the month it holds in memory, the
// sample cache of its history, and the current reading. The controller makes one per location
// at start-up: construct, then init().
class NivoDataManager final
{
    Q_DISABLE_COPY_MOVE(NivoDataManager)
public:
    static constexpr int uncachedIndexLimit = 210239;   // 6 x 365 x 96 - 1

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
    void startCacheBuild(int threads);
    // The threads for each of that many places building at once: the cores shared out.
    static int cacheBuildThreadsFor(int places);
    // The threads a build on this thread reads month files on: 0 (the default) one a core,
    // 1 the building thread alone.
    void setCacheBuildThreads(int threads) { cacheBuildThreads = threads; }
    void setHost(DataStoreHost *newHost) { host = newHost; }
    // The person chose to quit over corrupt data: nothing more is written.
    bool isHalted() const { return halted; }
    int whichLocation() const { return which_location; }
    bool isLocationInUse() const;

    // Location lifecycle.
    void initLocation();   // (re)starts the location: cache, current month, units, current values
    // Starts the location as initLocation does while touching no file: nothing is made, set
    // aside or saved, so it can read a profile beside a running program. Index 0 is the
    // current slot; a later save does nothing.
    void initLocationReadOnly();
    // Before initLocationReadOnly: only the months from from's to to's are read (the others
    // read as never written), for a command that needs no more.
    void setReadOnlySpan(const QDateTime &from, const QDateTime &to);
    bool isReadOnly() const { return readOnly; }
    // The month files the cache builds skipped as unreadable, each once.
    const QStringList &skippedMonthFiles() const { return skippedFiles; }
    void createLocation();
    bool eraseLocation();
    // Saves what is recorded and moves the place's folder aside under the old place's name and
    // today's date (KeptLocationFolder), so that the next initLocation starts a fresh history.
    // The folder's new path; empty when there was none, or with *error when it could not move.
    QString setAsideLocation(const QString &placeName, QString *error);
    void setupSampleZero();

    // Units.
    float convert(float value, DataSelector selector) const
    {
        return units.convert(value, selector);
    }
    int get_units(DataSelector selector) const { return units.get_units(selector); }
    void set_units();
    void tellDataManagerUnitsHaveChanged() { units.tellDataManagerUnitsHaveChanged(); }
    const NivoUnits &getUnits() const { return units; }
    QString getDirectionAsCompass(float degrees, int form) const;
    QString getDirectionAsCompassMoreEnglish(float degrees, int form) const;
    QString getDirectionAsCompassFullyExpanded(float degrees, int form) const;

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
    std::optional<QVariantMap> getSampleDict(const QDateTime &date);
    bool setSampleByDate(const QDateTime &date, const QVariantMap &sample);
    WeatherSample getSample(const QDateTime &date);
    bool isDirty() const { return months.isDirty(); }
    bool hasUnsavedMonths() const { return months.hasUnsavedMonths(); }
    // Readings recorded in memory whose month could not be written (yet).
    int unsavedReadingCount() const { return months.unsavedReadingCount(); }
    int lastMonthLoaded() const { return last_month_loaded; }
    const MonthDictionary *currentMonthDictionary() const;

    // The corrupt-data question (location number 1-3).
    static QString corruptDataTitle();
    static QString corruptDataText(int locationNumber, int month, int year);
    // With nobody to ask: the problem is logged and the answer is Replace.
    static DataStoreHost::CorruptDataAnswer answerCorruptDataUnasked(int locationNumber, int month,
                                                                     int year);

    // Sample cache and time indexing.
    void sampleCacheInit();
    // The same as of a reading's time (seconds since 2001), so the reading that caused the
    // rebuild is the newest index whatever the clock says by then.
    void sampleCacheInit(double at);
    bool sampleCacheInit2();
    bool isCacheBuilt() const { return DM_sample_cache && DM_sample_cache->isBuilt(); }
    const SampleCache *sampleCache() const { return DM_sample_cache.get(); }
    // The cached sample of an index or a date, or none when it is not cached.
    std::optional<WeatherSample> sampleCacheReadByIndex(int index) const;
    std::optional<WeatherSample> sampleCacheRead(const QDateTime &date);
    void sampleCacheWrite(const QVariantMap &sample);
    // Puts a sample into the cached slot of a date no newer than the newest reading (a gap
    // filled), moving nothing; false when that slot is not cached.
    bool sampleCacheReplace(const QDateTime &date, const QVariantMap &sample);
    WeatherSample getSampleByIndex(int index);
    int getCurrentSampleIndex() const;
    int getIndexFromdate(const QDateTime &date) const;
    // The cache index of the date's slot, or -1 when that slot is not cached.
    int cacheIndexOfDate(const QDateTime &date) const;
    // The local time the slot of an index stands for in its month.
    QDateTime getDateFromIndex(int index) const;
    SlotTime slotTimeOfIndex(int index) const;
    int getIndexModDay(int index) const;
    // The slot within its day of the sample an index reaches (by the cache where it holds the
    // index, else by date).
    int slotOfDayOfIndex(int index) const;
    int getSampleOfDay() const;
    int getDayOfSample(int index) const;
    quint32 getOldestIndex() const;
    double getTIofLastSample() const { return Nivolast_good_sample_time; }
    QDateTime get_date_of_last_sample() const;
    QString setTimeOfLastGoodSample(double seconds);

    // Read accessors by index, in the person's units.
    float getTemperatureAtIndexConverted(int index);
    float getDewpointAtIndexConverted(int index);
    float getWindchillAtIndexConverted(int index);
    float getPressureAtIndexConverted(int index);
    float getWindspeedAtIndexConverted(int index);
    float getPrecipitationAtIndexConverted(int index);
    float getWinddirectionAtIndex(int index);
    float getRHAtIndexConverted(int index);
    float get_data_converted_at_index(DataSelector selector, int index);
    int isEntryValid(int index);
    QString get_conditions_at_index(int index);
    QString getDateAtIndexAsString(int index);

    // Recording. A negative precipitation asks for an estimate from the conditions text.
    void insert_reading(float temperature, float dewpoint, float windchill, float rh,
                        float pressure, float windspeed, float winddirection, float precipitation,
                        const QString &conditionsString, int validation,
                        const QByteArray &imagery_sat_data, bool save_data);
    void insert_synth_data(bool save_data);
    static float calc_precipitation(const QString &conditions);
    bool interpolateSamples();

    // Images of the records.
    void insertImage(const QByteArray &data);
    QByteArray getPictureDataByIndex(int index);
    QByteArray getPictureDataByIndex(int index, bool searchRange);
    bool wouldImageSearchLoadMonth(int index) const;
    int getLastImageIndex();

    // One hour ago.
    WeatherSample getSampleInPastMinutes(int minutes);
    float getTemperature1HourAgoConverted();
    float getDewpoint1HourAgoConverted();
    float getWindchill1HourAgoConverted();
    float getPressure1HourAgoConverted();
    float getWindspeed1HourAgoConverted();
    float getPrecipitation1HourAgoConverted();
    float getRH1HourAgoConverted();
    bool isDataValid1HourAgo();

    // Current values: raw metric, converted, or raw for flag 0 and converted otherwise.
    float get_current_temperature() const { return current_raw_temperature; }
    float get_current_dewpoint() const { return current_raw_dewpoint; }
    float get_current_windchill() const { return current_raw_windchill; }
    float get_current_pressure() const { return current_raw_pressure; }
    float get_current_windspeed() const { return current_raw_windspeed; }
    float get_current_winddirection() const { return current_raw_winddirection; }
    float get_current_rh() const { return current_raw_rh; }
    float get_current_precipitation() const { return current_raw_precipitation; }
    float get_current_temperature_converted() const;
    float get_current_dewpoint_converted() const;
    float get_current_windchill_converted() const;
    float get_current_pressure_converted() const;
    float get_current_windspeed_converted() const;
    float get_current_precipitation_converted() const;
    float get_current_temperature_in_units(int flag) const;
    int isCurrentEntryValid() const { return current_valid_state; }
    const WeatherSample &getLatestSample() const { return latest_sample; }
    const WeatherSample &getVoidSample() const { return void_sample; }

    // Aggregates over h hours from index s (s is the newest slot).
    static void initMinMaxStruct(MinMaxStruct *record);
    void convertMinMaxStruct(MinMaxStruct *record) const;
    MinMaxStruct initMinMaxOverPeriodInHours(int hours, int startIndex, bool use_invalid);
    // The same over the period's samples, read already (samples[k] at startIndex + k).
    MinMaxStruct initMinMaxOverSamples(const WeatherSample *samples, int hours, int startIndex,
                                       bool use_invalid);
    float getTotalPrecipitationOverPeriod(int hours, int startIndex, bool use_invalid);
    PeriodAverages getAverageOverPeriodInHours(int hours, int startIndex, bool use_invalid);
    float get_min_item_converted(DataSelector selector) const;
    float get_max_item_converted(DataSelector selector) const;
    const MinMaxStruct &minMaxCurrent() const { return min_max_current; }
    float getHourDelta(DataSelector selector);
    float getCurrentValueConverted(DataSelector selector) const;
    static QString fill_delta_str(float change, DataSelector selector, bool scrolled);
    void generateWebKeyData();
    QString getDataAsString(int index) const;

    // Test and debug data.
    void generateDebugArchive();
    void setLocationForTest();
    static float getTestData(DataSelector selector);

private:
    bool holdsMonth(int year, int month) const;
    void releaseMonth();
    bool switchToMonthOf(const QDateTime &date);
    // Makes a month let go unsaved the held month again (it stays dirty).
    bool adoptUnsavedMonth(int year, int month);
    void initialiseCurrentMonth(const char *stage, const QDateTime &at);
    // Holds a month read from its file, its header first made to agree with the path.
    void holdLoadedMonth(int year, int month, const QString &path, MonthDictionary dict);
    void fatalDataSetError(const char *stage);
    DataStoreHost::CorruptDataAnswer askAboutCorruptData(int month, int year);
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
    bool fillCache(SampleCache &cache, bool fast, QDate today, int currentSlot, int oldest,
                   CacheMonthReads *reads, DeferredNotes *deferred);
    bool outsideReadSpan(int year, int month) const;
    void logFileNotice(const QString &path, const QString &cause, const QStringList &lines);
    void finishCacheBuild(BackgroundBuild &build);
    // The month file, or what the start-up build read of it already.
    MonthFileReader::LoadResult loadMonthDictionary(const QString &path);
    void completeCacheInit(bool built, const QDateTime &date, const QElapsedTimer &took);
    void sampleCacheWrite(const QVariantMap &sample, double at);
    const WeatherSample &sampleRef(int index);
    WeatherSample sampleOfSlot(const SlotTime &slot);

    double now() const;
    QDateTime nowDate() const;

    int which_location = 0;
    const Clock &clock;              // not owned
    DataStoreHost *host = nullptr;   // not owned
    bool halted = false;
    bool readOnly = false;
    NivoUnits units;

    MonthHolder months;   // the month held in memory (monthData1Dict) and its dirty flag
    int last_month_loaded = 0;
    NoticeOnce fileNotices;   // month files that disagree with their path or were skipped
    QStringList skippedFiles;
    std::optional<std::pair<int, int>> readSpan;   // year * 12 + month - 1, oldest and newest
    bool keepingOtherZone = false;   // readings are meeting slots recorded in another time zone

    std::unique_ptr<SampleCache> DM_sample_cache;
    int cacheBuildThreads = 0;
    std::unique_ptr<BackgroundBuild> background;   // a start-up build on a worker thread
    std::optional<std::pair<QString, MonthFileReader::LoadResult>> readAhead;   // path, month
    bool first_cache_write_since_boot = true;
    double Nivolast_good_sample_time = 0;
    WeatherSample readSample;   // the sample the last read by index reached

    WeatherSample void_sample;
    WeatherSample latest_sample;

    float current_raw_temperature = 0;
    float current_raw_dewpoint = 0;
    float current_raw_windchill = 0;
    float current_raw_rh = 0;
    float current_raw_pressure = 0;
    float current_raw_windspeed = 0;
    float current_raw_winddirection = 0;
    float current_raw_precipitation = 0;
    int current_valid_state = 0;

    MinMaxStruct min_max_current;
    QStringList keyStrings;
};
