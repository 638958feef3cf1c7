#include "NivoDataManager.h"
#include "KeptLocationFolder.h"
#include "ReadingHistory.h"

#include "CacheMonthReads.h"
#include "DataStoreHost.h"
#include "MonthFileBytes.h"
#include "MonthFilePaths.h"
#include "MonthFileReader.h"
#include "MonthFileWriter.h"
#include "PeriodAggregates.h"
#include "PrecipitationEstimate.h"
#include "SampleInterpolator.h"
#include "WebKeyData.h"
#include "base/Clock.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
// A stored reading whose own time falls in another slot here was recorded in another time
// zone (or under another offset): the local clock has gone back over it since.
bool recordedInAnotherZone(const QVariantMap &stored, const QDate &day, int slot)
{
    const WeatherSample sample = MonthDictionary::sampleFromDict(stored);
    if (sample.validation == SampleEmpty || !std::isfinite(sample.time_of_sample) ||
        sample.time_of_sample <= 0)
        return false;
    const QDateTime taken = NivoTime::toDateTime(sample.time_of_sample);
    return taken.date().year() != day.year() || taken.date().month() != day.month() ||
           MonthFilePaths::slotOfDate(taken) != slot;
}

// The month files' defaults, with the visibility the reference samples carry.
WeatherSample referenceSample(int validation)
{
    WeatherSample sample = MonthDictionary::defaultSample();
    sample.visibility_km = 100.0f;
    sample.validation = validation;
    return sample;
}
}   // namespace

struct NivoDataManager::BackgroundBuild
{
    std::thread thread;
    QElapsedTimer took;
    double at = 0;
    std::unique_ptr<SampleCache> cache;   // made by the worker: clearing it takes a while
    bool built = false;
    DeferredNotes notes;
    QString currentPath;   // the current month's file, read too while the others are placed
    std::optional<MonthFileReader::LoadResult> currentMonth;
};

NivoDataManager::NivoDataManager(int location, const Clock *theClock, DataStoreHost *theHost)
    : which_location(location),
      clock(theClock ? *theClock
                     : static_cast<const Clock &>(*TimeBaseManager::sharedInstance()->clock())),
      host(theHost), months(location), keyStrings(10)
{
    void_sample = referenceSample(SampleVoid);
}

NivoDataManager::~NivoDataManager()
{
    if (background)
        background->thread.join();
}

double NivoDataManager::now() const
{
    return clock.now();
}

QDateTime NivoDataManager::nowDate() const
{
    return NivoTime::toDateTime(clock.now());
}

void NivoDataManager::init()
{
    NSLogVerbose(NivoFormat::format(QStringLiteral("DM %i: ***Hello!***"), {which_location}));
    initLocation();
}

bool NivoDataManager::isLocationInUse() const
{
    if (which_location < 0 || which_location > 2)
        return false;
    if (host)
        return host->isLocationInUse(which_location);
    return SettingsStore::sharedInstance()->boolForKey(Keys::LocationInUse.ofIndex(which_location));
}

// ---- Location lifecycle -------------------------------------------------------------------

void NivoDataManager::initLocation()
{
    Nivolast_good_sample_time = 0;
    const std::unique_ptr<BackgroundBuild> build = std::move(background);
    if (build)
        build->thread.join();

    if (!isLocationInUse()) {
        NSLogVerbose(NivoFormat::format(L("Location not in use, DM%i not initialising. Good bye."),
                                        {which_location}));
        return;
    }
    check_Nivo_data_directory();
    if (build)
        finishCacheBuild(*build);
    else
        sampleCacheInit();
    if (halted)
        return;
    loadCurrentMonthData();
    if (const MonthDictionary *current = months.month())
        Nivolast_good_sample_time = current->date_of_last_sample;
    set_units();

    WeatherSample newest = getSampleByIndex(0);
    if (newest.validation != SampleReal && newest.validation != SampleSynthesized) {
        // This slot's reading has not come yet: the history's newest values stand in for it.
        if (const std::optional<WeatherSample> known =
                ReadingHistory::newestKnown(sampleCache(), 2 * 96)) {
            newest = *known;
            newest.validation = SampleSynthesized;
        }
    }
    current_raw_temperature = newest.temperature_C;
    current_raw_dewpoint = newest.dewpoint_C;
    current_raw_pressure = newest.pressure_mB;
    current_raw_windspeed = newest.windspeed_kmh;
    current_raw_winddirection = newest.winddirection_degrees;
    current_valid_state = newest.validation;
}

void NivoDataManager::initLocationReadOnly()
{
    readOnly = true;
    Nivolast_good_sample_time = 0;
    if (!isLocationInUse())
        return;
    const double at = now();
    const QDateTime date = NivoTime::toDateTime(at);
    if (!buildCache(true, date) && !halted)
        buildCache(false, date);
    setupSampleZero();
    // A span of older months needs nothing of the current one.
    const QDate today = date.toLocalTime().date();
    if (!outsideReadSpan(today.year(), today.month()))
        loadCurrentMonthData(date);
    // The dates of the indices count back from a time in the slot of index 0: the newest
    // reading when it is in the current slot, else now (the history has not reached it).
    const MonthDictionary *current = months.month();
    const double last = current ? current->date_of_last_sample : 0;
    const QDateTime lastDate = NivoTime::toDateTime(last);
    const bool lastInCurrentSlot =
        last > 0 && last <= at && lastDate.date().year() == date.date().year() &&
        lastDate.date().month() == date.date().month() &&
        MonthFilePaths::slotOfDate(lastDate) == MonthFilePaths::slotOfDate(date);
    Nivolast_good_sample_time = lastInCurrentSlot ? last : at;
    set_units();

    WeatherSample newest = getSampleByIndex(0);
    if (newest.validation != SampleReal && newest.validation != SampleSynthesized) {
        // This slot's reading has not come yet: the history's newest values stand in for it.
        if (const std::optional<WeatherSample> known =
                ReadingHistory::newestKnown(sampleCache(), 2 * 96)) {
            newest = *known;
            newest.validation = SampleSynthesized;
        }
    }
    current_raw_temperature = newest.temperature_C;
    current_raw_dewpoint = newest.dewpoint_C;
    current_raw_pressure = newest.pressure_mB;
    current_raw_windspeed = newest.windspeed_kmh;
    current_raw_winddirection = newest.winddirection_degrees;
    current_valid_state = newest.validation;
}

void NivoDataManager::createLocation()
{
    check_Nivo_data_directory();
    const QDateTime date = nowDate();
    if (!getPathForDate(date, false).isEmpty())
        return;
    initialiseCurrentMonth("(no path)", date);
}

bool NivoDataManager::eraseLocation()
{
    // What is held in memory belongs to the erased data: it must not be written back later.
    months.discard();
    last_month_loaded = 0;
    if (DM_sample_cache)
        DM_sample_cache = std::make_unique<SampleCache>();
    const QString core = getCorePath();
    return core.isEmpty() || !QDir(core).exists() || QDir(core).removeRecursively();
}

QString NivoDataManager::setAsideLocation(const QString &placeName, QString *error)
{
    // The readings still in memory belong to the old place: to its folder, before it moves.
    if (!readOnly) {
        saveDataSet();
        waitForSaves();
    }
    if (const int unsaved = unsavedReadingCount(); unsaved > 0) {
        logEntry(NivoFormat::format(
            L("***ERROR*** %i readings of the old place could not be saved before its data was "
              "set aside; they are lost."),
            {unsaved}));
    }
    months.discard();
    last_month_loaded = 0;
    if (DM_sample_cache)
        DM_sample_cache = std::make_unique<SampleCache>();
    return KeptLocationFolder::setAside(which_location, placeName, nowDate(), error);
}

void NivoDataManager::setupSampleZero()
{
    latest_sample.temperature_C = 10.0f;
    latest_sample.dewpoint_C = 10.0f;
    latest_sample.windspeed_kmh = 0;
    latest_sample.pressure_mB = 1000.0f;
    latest_sample.winddirection_degrees = 180.0f;
    latest_sample.precipitation_mm = 0;
    latest_sample.validation = SampleSynthesized;
}

// ---- Units ----------------------------------------------------------------------------------

void NivoDataManager::set_units()
{
    units.set_units();
}

QString NivoDataManager::getDirectionAsCompass(float degrees, int form) const
{
    return NivoUnits::getDirectionAsCompass(degrees, form);
}

QString NivoDataManager::getDirectionAsCompassMoreEnglish(float degrees, int form) const
{
    return NivoUnits::getDirectionAsCompassMoreEnglish(degrees, form);
}

QString NivoDataManager::getDirectionAsCompassFullyExpanded(float degrees, int form) const
{
    return NivoUnits::getDirectionAsCompassFullyExpanded(degrees, form);
}

// ---- Month files ----------------------------------------------------------------------------

QString NivoDataManager::getCorePath() const
{
    return MonthFilePaths::getCorePath(which_location);
}

bool NivoDataManager::check_Nivo_data_directory()
{
    return MonthFilePaths::check_Nivo_data_directory();
}

QString NivoDataManager::getPathForDate(const QDateTime &date, bool write) const
{
    return MonthFilePaths::getPathForDate(which_location, date, write);
}

int NivoDataManager::getDaysInMonth(const QDateTime &date)
{
    return MonthFilePaths::getDaysInMonth(date);
}

QDateTime NivoDataManager::firstSecondOfMonth(const QDateTime &date)
{
    return MonthFilePaths::firstSecondOfMonth(date);
}

const MonthDictionary *NivoDataManager::currentMonthDictionary() const
{
    return months.month();
}

bool NivoDataManager::holdsMonth(int year, int month) const
{
    return months.holds(year, month);
}

void NivoDataManager::saveDataSet()
{
    if (halted || readOnly)
        return;
    months.save();
}

void NivoDataManager::releaseMonth()
{
    months.release();
}

bool NivoDataManager::adoptUnsavedMonth(int year, int month)
{
    if (!months.adoptUnsaved(year, month))
        return false;
    last_month_loaded = month;
    return true;
}

bool NivoDataManager::initialiseMonth(const QDateTime &date, bool genDebugData)
{
    if (!isLocationInUse())
        return false;
    releaseMonth();
    MonthDictionary month = MonthDictionary::newMonth(NivoTime::fromDateTime(date), now(),
                                                      MonthFilePaths::getDaysInMonth(date));
    if (genDebugData) {
        QVariantMap test;
        test.insert(QStringLiteral("validation"), qint64(SampleReal));
        test.insert(QStringLiteral("temperature_C"), double(getTestData(SelectorTemperature)));
        test.insert(QStringLiteral("dewpoint_C"), double(getTestData(SelectorDewpoint)));
        test.insert(QStringLiteral("wind_chill_C"), double(getTestData(SelectorWindchill)));
        test.insert(QStringLiteral("rh"), double(getTestData(SelectorRH)));
        test.insert(QStringLiteral("pressure_mB"), double(getTestData(SelectorPressure)));
        test.insert(QStringLiteral("windspeed_kph"), double(getTestData(SelectorWindspeed)));
        test.insert(QStringLiteral("winddirection_degrees"),
                    double(getTestData(SelectorWinddirection)));
        test.insert(QStringLiteral("precipitation_mm"), qint64(0));
        test.insert(QStringLiteral("time_of_sample"), qint64(0));
        test.insert(QStringLiteral("visibility_km"), qint64(0));
        test.insert(QStringLiteral("current_conditions"), QStringLiteral("N/A"));
        test.insert(QStringLiteral("user_notes"), QString());
        month.sampleArray.fill(test);
    }
    const QDate local = date.toLocalTime().date();
    months.hold(local.year(), local.month(), std::move(month), true);
    return true;
}

void NivoDataManager::fatalDataSetError(const char *stage)
{
    const QString where = QString::fromLatin1(stage);
    logEntry(NivoFormat::format(
        L("Fatal error in NivoDataManager loadCurrentMonthData - %@ Couldn't create data set. "
          "Nivo terminating..."),
        {where}));
    if (host)
        host->fatalStop(
            NivoFormat::format(L("Fatal error in NivoDataManager loadCurrentMonthData - "
                                 "%@ Couldn't create data set. Nivo will quit."),
                               {where}));
}

void NivoDataManager::initialiseCurrentMonth(const char *stage, const QDateTime &at)
{
    if (!initialiseMonth(firstSecondOfMonth(at), false)) {
        fatalDataSetError(stage);
        return;
    }
    logEntry(L("NivoDataManager:loadCurrentMonthData - Data Initialised."));
    saveDataSet();
    last_month_loaded = at.date().month();
}

void NivoDataManager::holdLoadedMonth(int year, int month, const QString &path,
                                      MonthDictionary dict)
{
    const QString disagreement = dict.conformTo(year, month);
    if (!disagreement.isEmpty()) {
        fileNotices.log(path, QStringLiteral("header: ") + disagreement,
                        {QStringLiteral("The month file %1 does not agree with its path: %2. It "
                                        "holds the month its path names; corrected in memory.")
                             .arg(path, disagreement)});
    }
    months.hold(year, month, std::move(dict), false);
}

void NivoDataManager::loadCurrentMonthData()
{
    loadCurrentMonthData(nowDate());
}

void NivoDataManager::loadCurrentMonthData(const QDateTime &at)
{
    const QDate day = at.toLocalTime().date();
    if (holdsMonth(day.year(), day.month()))
        return;
    NSLogVerbose(QStringLiteral("load data set"));
    if (adoptUnsavedMonth(day.year(), day.month()))
        return;
    const QString path =
        MonthFilePaths::getPathForMonth(which_location, day.year(), day.month(), false);
    if (readOnly) {
        // Only what is on disk; no month is started or set aside.
        MonthFileReader::LoadResult loaded =
            path.isEmpty() ? MonthFileReader::LoadResult() : loadMonthDictionary(path);
        if (loaded.status == MonthReadStatus::Ok) {
            releaseMonth();
            holdLoadedMonth(day.year(), day.month(), path, std::move(loaded.month));
            last_month_loaded = day.month();
        }
        return;
    }
    if (path.isEmpty()) {
        logEntry(L("NivoDataManager:loadCurrentMonthData - No path to data. Will initialise "
                   "path."));
        initialiseCurrentMonth("(no path)", at);
        return;
    }
    releaseMonth();
    MonthFileReader::LoadResult loaded = loadMonthDictionary(path);
    last_month_loaded = day.month();
    if (loaded.status == MonthReadStatus::Ok) {
        holdLoadedMonth(day.year(), day.month(), path, std::move(loaded.month));
        return;
    }
    logEntry(L("NivoDataManager:loadCurrentMonthData - No data (path OK). Will initialise "
               "data."));
    if (loaded.status == MonthReadStatus::Empty || loaded.status == MonthReadStatus::Rejected) {
        // The file is kept beside the new month so that it can still be recovered.
        const QString kept = MonthFileWriter::keepRejectedFile(path, nowDate());
        logEntry(kept.isEmpty() ? NivoFormat::format(
                                      L("Couldn't set aside the unreadable data file %@"), {path})
                                : NivoFormat::format(L("Unreadable data file kept as %@"), {kept}));
    }
    initialiseCurrentMonth("(no file)", at);
}

bool NivoDataManager::switchToMonthOf(const QDateTime &date)
{
    const QDate local = date.toLocalTime().date();
    if (holdsMonth(local.year(), local.month()) || adoptUnsavedMonth(local.year(), local.month()))
        return true;
    const QString path =
        MonthFilePaths::getPathForMonth(which_location, local.year(), local.month(), false);
    if (path.isEmpty())
        return false;
    releaseMonth();
    MonthFileReader::LoadResult loaded = MonthFileReader::loadDictionary(path);
    if (loaded.status != MonthReadStatus::Ok)
        return false;
    holdLoadedMonth(local.year(), local.month(), path, std::move(loaded.month));
    last_month_loaded = local.month();
    return true;
}

std::optional<QVariantMap> NivoDataManager::getSampleDict(const QDateTime &date)
{
    if (!switchToMonthOf(date))
        return std::nullopt;
    const int slot = MonthFilePaths::slotOfDate(date);
    const MonthDictionary *month = months.month();
    if (slot < 0 || slot >= month->sampleArray.size())
        return std::nullopt;
    return month->sampleArray.at(slot);
}

bool NivoDataManager::setSampleByDate(const QDateTime &date, const QVariantMap &sample)
{
    if (!switchToMonthOf(date))
        return false;
    const int slot = MonthFilePaths::slotOfDate(date);
    MonthDictionary *month = months.month();
    if (slot < 0 || slot >= month->sampleArray.size())
        return false;
    month->sampleArray[slot] = sample;
    months.markDirty();
    return true;
}

WeatherSample NivoDataManager::getSample(const QDateTime &date)
{
    if (const std::optional<WeatherSample> cached = sampleCacheRead(date))
        return *cached;
    if (!switchToMonthOf(date))
        return void_sample;
    return months.month()->sampleAt(MonthFilePaths::slotOfDate(date));
}

// ---- Sample cache and time indexing -------------------------------------------------------

SampleCache::MonthRead NivoDataManager::readMonthForCache(int year, int month,
                                                          WeatherSample *records, int *count,
                                                          bool fast, bool past,
                                                          CacheMonthReads *reads,
                                                          DeferredNotes *deferred)
{
    // The path names the month, so it also decides how many slots the month spans.
    const int samples = MonthFilePaths::daysInMonth(year, month) * SampleCache::slotsPerDay;
    if (outsideReadSpan(year, month))
        return SampleCache::MonthRead::Missing;

    // A month with unsaved changes is read from memory, so a failed save never hides readings
    // from the cache.
    // (A build on a worker thread belongs to a place just made: nothing is held yet.)
    if (const MonthDictionary *unsaved = deferred ? nullptr : months.unsavedMonth(year, month)) {
        if (reads)
            reads->next(year, month);
        const qsizetype n = std::min<qsizetype>(unsaved->sampleArray.size(), samples);
        *count = int(n);
        if (records) {
            for (qsizetype k = 0; k < n; ++k)
                records[k] = unsaved->sampleAt(k);
        }
        return SampleCache::MonthRead::Loaded;
    }

    QString path;
    WeatherSample *target = records;
    MonthHeader header;
    MonthReadStatus status = MonthReadStatus::Missing;
    if (reads) {
        CacheMonthReads::Read *read = reads->next(year, month);
        if (!read)
            return SampleCache::MonthRead::Missing;
        path = read->path;
        status = read->status;
        header = read->header;
        if (status == MonthReadStatus::Ok)
            std::memcpy(static_cast<void *>(target), read->samples.get(),
                        sizeof(WeatherSample) * size_t(header.number_of_samples));
    } else {
        path = MonthFilePaths::getPathForMonth(which_location, year, month, false);
        if (path.isEmpty())
            return readOnly && !past ? emptyCurrentMonth(records, count, samples)
                                     : SampleCache::MonthRead::Missing;
        status = CacheMonthReads::readMonth(path, fast, &header, target);
    }

    switch (status) {
    case MonthReadStatus::Ok:
        if (header.number_of_samples != samples) {
            noteFile(deferred, path, QStringLiteral("count"),
                     {QStringLiteral("The month file %1 holds %2 samples where its month "
                                     "has %3; they are placed by its path.")
                          .arg(path)
                          .arg(header.number_of_samples)
                          .arg(samples)});
            const WeatherSample empty =
                MonthDictionary::sampleFromDict(MonthDictionary::newSampleDict());
            for (int k = header.number_of_samples; k < samples; ++k)
                target[k] = empty;
        }
        *count = samples;
        return SampleCache::MonthRead::Loaded;
    case MonthReadStatus::Missing:
        return readOnly && !past ? emptyCurrentMonth(records, count, samples)
                                 : SampleCache::MonthRead::Missing;
    case MonthReadStatus::Empty:
    case MonthReadStatus::Rejected:
        // Read only, nothing starts the current month again: it reads as never written.
        if (readOnly && !past)
            return emptyCurrentMonth(records, count, samples);
        // An older month is skipped and the history goes on before it; read only there is
        // nobody to ask and no second pass to take.
        if (past && (readOnly || !fast)) {
            noteFile(deferred, path, QStringLiteral("unreadable"),
                     {QStringLiteral("Skipped the unreadable month file %1 and left it as "
                                     "it is; its month reads as never recorded.")
                          .arg(path)});
            return SampleCache::MonthRead::Missing;
        }
        if (fast) {
            if (status == MonthReadStatus::Empty) {
                if (deferred)
                    deferred->emptyMonth = {year, month, path};
                else
                    askAboutEmptyMonth(year, month, path);
            }
            return SampleCache::MonthRead::Failed;
        }
        // The current month is set aside and started again by loadCurrentMonthData.
        return SampleCache::MonthRead::Missing;
    }
    return SampleCache::MonthRead::Missing;
}

SampleCache::MonthRead NivoDataManager::emptyCurrentMonth(WeatherSample *records, int *count,
                                                          int samples)
{
    const WeatherSample empty = MonthDictionary::sampleFromDict(MonthDictionary::newSampleDict());
    if (records)
        std::fill(records, records + samples, empty);
    *count = samples;
    return SampleCache::MonthRead::Loaded;
}

void NivoDataManager::noteFile(DeferredNotes *deferred, const QString &path, const QString &cause,
                               const QStringList &lines)
{
    if (deferred)
        deferred->notices.push_back({path, cause, lines});
    else
        logFileNotice(path, cause, lines);
}

void NivoDataManager::logFileNotice(const QString &path, const QString &cause,
                                    const QStringList &lines)
{
    if (fileNotices.log(path, cause, lines) && cause == QLatin1String("unreadable") &&
        !skippedFiles.contains(path))
        skippedFiles.append(path);
}

bool NivoDataManager::outsideReadSpan(int year, int month) const
{
    const int key = year * 12 + month - 1;
    return readOnly && readSpan && (key < readSpan->first || key > readSpan->second);
}

void NivoDataManager::setReadOnlySpan(const QDateTime &from, const QDateTime &to)
{
    const QDate older = std::min(from, to).toLocalTime().date();
    const QDate newer = std::max(from, to).toLocalTime().date();
    readSpan = {older.year() * 12 + older.month() - 1, newer.year() * 12 + newer.month() - 1};
}

void NivoDataManager::askAboutEmptyMonth(int year, int month, const QString &path)
{
    // Asked once a run: the cache is built again after every gap it fills.
    if (fileNotices.log(path, QStringLiteral("asked"), {}) &&
        askAboutCorruptData(month, year) == DataStoreHost::CorruptDataAnswer::Quit)
        halted = true;
}

int NivoDataManager::cacheBuildThreadsFor(int places)
{
    // Each month being read holds a few hundred kilobytes of its file's pages and a month of
    // records: more than a few at once cost memory and gain nothing, the disk being the limit
    // by then.
    constexpr int readsAtOnce = 9;
    const int cores = std::clamp(QThread::idealThreadCount(), 1, readsAtOnce);
    return std::max((cores + places - 1) / std::max(places, 1), 1);
}

bool NivoDataManager::buildCache(bool fast, const QDateTime &at)
{
    const QString hello =
        NivoFormat::format(L("DM %i: Initialising sample cache"), {which_location});
    if (fast)
        NSLogVerbose(hello);
    else
        logEntry(hello);
    if (!DM_sample_cache)
        DM_sample_cache = std::make_unique<SampleCache>();
    const QDate today = at.toLocalTime().date();
    const int threads = cacheBuildThreads > 0 ? cacheBuildThreads : cacheBuildThreadsFor(1);
    const int oldest =
        MonthFilePaths::oldestMonthOnDisk(which_location, today.year(), today.month());
    std::unique_ptr<CacheMonthReads> reads;
    if (threads > 1) {
        reads = std::make_unique<CacheMonthReads>(
            CacheMonthReads::scanOrder(which_location, today.year(), today.month(), oldest,
                                       readOnly ? readSpan : std::nullopt),
            fast, threads);
    }
    return fillCache(*DM_sample_cache, fast, today, MonthFilePaths::slotOfDate(at), oldest,
                     reads.get(), nullptr);
}

bool NivoDataManager::fillCache(SampleCache &cache, bool fast, QDate today, int currentSlot,
                                int oldest, CacheMonthReads *reads, DeferredNotes *deferred)
{
    return cache.build(today.year(), today.month(), currentSlot, oldest / 12, oldest % 12 + 1,
                       [this, fast, today, reads, deferred](int year, int month,
                                                            WeatherSample *records, int *count) {
                           const bool past = year != today.year() || month != today.month();
                           return readMonthForCache(year, month, records, count, fast, past, reads,
                                                    deferred);
                       });
}

void NivoDataManager::startCacheBuild(int threads)
{
    if (background || !isLocationInUse())
        return;
    auto build = std::make_unique<BackgroundBuild>();
    build->took.start();
    build->at = now();
    const QDateTime date = NivoTime::toDateTime(build->at);
    const QDate today = date.toLocalTime().date();
    const int slot = MonthFilePaths::slotOfDate(date);
    // The paths come from the settings: read them here, not on the worker.
    const int oldest =
        MonthFilePaths::oldestMonthOnDisk(which_location, today.year(), today.month());
    QList<CacheMonthReads::Month> order =
        CacheMonthReads::scanOrder(which_location, today.year(), today.month(), oldest);
    if (!order.isEmpty() && order.first().year == today.year() &&
        order.first().month == today.month())
        build->currentPath = order.first().path;
    BackgroundBuild *state = build.get();
    build->thread =
        std::thread([this, state, order = std::move(order), today, slot, oldest, threads] {
            std::thread current;
            if (!state->currentPath.isEmpty()) {
                current = std::thread([state] {
                    // Parsed here without the log lines of a load: the worker does not log.
                    const MonthFileBytes file(state->currentPath);
                    MonthFileReader::LoadResult loaded;
                    loaded.status = file.status();
                    if (loaded.status == MonthReadStatus::Ok) {
                        if (std::optional<MonthFileReader::LoadResult> fast =
                                MonthFileReader::parseDictionaryFast(file.bytes())) {
                            loaded = std::move(*fast);
                        } else {
                            // One place at a time: the parser's tree of a month takes several
                            // times the file's size while it is converted.
                            static std::mutex oneAtATime;
                            const std::lock_guard lock(oneAtATime);
                            loaded = MonthFileReader::parseDictionaryWithParser(file.bytes());
                        }
                    }
                    state->currentMonth = std::move(loaded);
                });
            }
            CacheMonthReads reads(order, true, threads);   // reading while the cache is cleared
            state->cache = std::make_unique<SampleCache>();
            state->built =
                fillCache(*state->cache, true, today, slot, oldest, &reads, &state->notes);
            if (current.joinable())
                current.join();
        });
    background = std::move(build);
}

void NivoDataManager::finishCacheBuild(BackgroundBuild &build)
{
    saveDataSet();
    NSLogVerbose(NivoFormat::format(L("DM %i: Initialising sample cache"), {which_location}));
    for (const DeferredNotes::Notice &notice : build.notes.notices)
        logFileNotice(notice.subject, notice.cause, notice.lines);
    if (!build.built && build.notes.emptyMonth) {
        const DeferredNotes::EmptyMonth &empty = *build.notes.emptyMonth;
        askAboutEmptyMonth(empty.year, empty.month, empty.path);
    }
    DM_sample_cache = std::move(build.cache);
    if (build.currentMonth)
        readAhead = {build.currentPath, std::move(*build.currentMonth)};
    completeCacheInit(build.built, NivoTime::toDateTime(build.at), build.took);
    readAhead.reset();
}

MonthFileReader::LoadResult NivoDataManager::loadMonthDictionary(const QString &path)
{
    if (!readAhead || readAhead->first != path)
        return MonthFileReader::loadDictionary(path);
    NSLogVerbose(QStringLiteral("Load Dictionary"));
    NSLogVerbose(path);
    MonthFileReader::LoadResult loaded = std::move(readAhead->second);
    readAhead.reset();
    return loaded;
}

QString NivoDataManager::corruptDataTitle()
{
    return L("Nivo - Corrupt Data Problem");
}

QString NivoDataManager::corruptDataText(int locationNumber, int month, int year)
{
    return NivoFormat::format(
        L("Nivo has detected a problem with the weather data for location %i, date = "
          "%i/%i.\nDo you want to Quit Nivo (so you can restore the data from back-up) or "
          "replace the bad data with default data?"),
        {locationNumber, month, year});
}

DataStoreHost::CorruptDataAnswer NivoDataManager::askAboutCorruptData(int month, int year)
{
    if (host)
        return host->askAboutCorruptData(which_location + 1, month, year);
    return answerCorruptDataUnasked(which_location + 1, month, year);
}

DataStoreHost::CorruptDataAnswer NivoDataManager::answerCorruptDataUnasked(int locationNumber,
                                                                           int month, int year)
{
    logEntry(corruptDataTitle() + QStringLiteral(": ") +
             corruptDataText(locationNumber, month, year));
    return DataStoreHost::CorruptDataAnswer::Replace;
}

bool NivoDataManager::sampleCacheInit2()
{
    return buildCache(true, nowDate());
}

void NivoDataManager::sampleCacheInit()
{
    sampleCacheInit(now());
}

void NivoDataManager::sampleCacheInit(double at)
{
    QElapsedTimer took;
    took.start();
    saveDataSet();
    const QDateTime date = NivoTime::toDateTime(at);
    completeCacheInit(buildCache(true, date), date, took);
}

void NivoDataManager::completeCacheInit(bool built, const QDateTime &date,
                                        const QElapsedTimer &took)
{
    if (!built) {
        if (halted)
            return;
        logEntry(L("sampleCacheInit2 failed, running sampleCacheInit"));
        buildCache(false, date);
    }
    setupSampleZero();
    NSLogVerbose(NivoFormat::format(L("DM %i: Sample cache initialised. Took %.2f seconds"),
                                    {which_location, double(took.elapsed()) / 1000.0}));
    loadCurrentMonthData(date);
}

std::optional<WeatherSample> NivoDataManager::sampleCacheReadByIndex(int index) const
{
    return DM_sample_cache ? DM_sample_cache->readByIndex(index) : std::nullopt;
}

int NivoDataManager::cacheIndexOfDate(const QDateTime &date) const
{
    if (!DM_sample_cache)
        return -1;
    const QDate local = date.toLocalTime().date();
    return DM_sample_cache->indexOfSlot(local.year(), local.month(),
                                        MonthFilePaths::slotOfDate(date));
}

std::optional<WeatherSample> NivoDataManager::sampleCacheRead(const QDateTime &date)
{
    if (!isCacheBuilt() && isLocationInUse())
        sampleCacheInit();
    // By the date's slot, the place the month file keeps it too.
    const int index = cacheIndexOfDate(date);
    return index < 0 ? std::nullopt : sampleCacheReadByIndex(index);
}

void NivoDataManager::sampleCacheWrite(const QVariantMap &dict)
{
    sampleCacheWrite(dict, now());
}

void NivoDataManager::sampleCacheWrite(const QVariantMap &dict, double at)
{
    if (!isCacheBuilt()) {
        saveDataSet();
        sampleCacheInit(at);
    }
    const QDateTime date = NivoTime::toDateTime(at);
    const QDate day = date.date();
    const QTime time = date.time();
    const bool newYearQuarter =
        day.month() == 1 && day.day() == 1 && time.hour() == 0 && time.minute() < 15;
    WeatherSample sample = MonthDictionary::sampleFromDict(dict);
    if (newYearQuarter ||
        DM_sample_cache->write(day.year(), day.month(), MonthFilePaths::slotOfDate(date), sample) ==
            SampleCache::WriteResult::NeedsRebuild) {
        saveDataSet();
        sampleCacheInit(at);
    }
    first_cache_write_since_boot = false;
}

bool NivoDataManager::sampleCacheReplace(const QDateTime &date, const QVariantMap &sample)
{
    if (!DM_sample_cache)
        return false;
    const QDate local = date.toLocalTime().date();
    return DM_sample_cache->replace(local.year(), local.month(), MonthFilePaths::slotOfDate(date),
                                    MonthDictionary::sampleFromDict(sample));
}

WeatherSample NivoDataManager::getSampleByIndex(int index)
{
    return sampleRef(index);
}

const WeatherSample &NivoDataManager::sampleRef(int index)
{
    if (const std::optional<WeatherSample> cached = sampleCacheReadByIndex(index))
        readSample = *cached;
    else if (index <= uncachedIndexLimit)
        return void_sample;
    else if (const SlotTime slot = slotTimeOfIndex(index); slot.isValid())
        readSample = sampleOfSlot(slot);
    else
        readSample = getSample(NivoTime::toDateTime(std::trunc(now() - 900.0 * index)));
    return readSample;
}

WeatherSample NivoDataManager::sampleOfSlot(const SlotTime &slot)
{
    // Midday of the month's first day names the month whatever the clock did.
    if (!switchToMonthOf(QDateTime(QDate(slot.year, slot.month, 1), QTime(12, 0))))
        return void_sample;
    const MonthDictionary *month = months.month();
    if (slot.slot >= month->sampleArray.size())
        return void_sample;
    return month->sampleAt(slot.slot);
}

int NivoDataManager::getCurrentSampleIndex() const
{
    return MonthFilePaths::slotOfDate(nowDate());
}

int NivoDataManager::getIndexFromdate(const QDateTime &date) const
{
    const int cached = cacheIndexOfDate(date);
    if (cached >= 0)
        return cached;
    const qint64 index = qint64(std::trunc(now() - NivoTime::fromDateTime(date))) / 900;
    return int(std::clamp<qint64>(index, 0, std::numeric_limits<int>::max()));
}

QDateTime NivoDataManager::getDateFromIndex(int index) const
{
    // The time its slot stands for: counted back from now in steps of 15 minutes, every clock
    // change between would shift it by an hour.
    if (const SlotTime slot = slotTimeOfIndex(index); slot.isValid())
        return slot.dateTime();
    return NivoTime::toDateTime(Nivolast_good_sample_time - 900.0 * index);
}

SlotTime NivoDataManager::slotTimeOfIndex(int index) const
{
    return DM_sample_cache ? DM_sample_cache->slotTimeOfIndex(index) : SlotTime();
}

int NivoDataManager::getIndexModDay(int index) const
{
    const QTime time = getDateFromIndex(index).time();
    return time.hour() * 4 + time.minute() / 15;
}

int NivoDataManager::slotOfDayOfIndex(int index) const
{
    const int slot = DM_sample_cache ? DM_sample_cache->slotOfIndex(index) : -1;
    return slot >= 0 ? slot % SampleCache::slotsPerDay : getIndexModDay(index);
}

int NivoDataManager::getSampleOfDay() const
{
    const QTime time = nowDate().time();
    return (time.hour() * 60 + time.minute()) / 15;
}

int NivoDataManager::getDayOfSample(int index) const
{
    return getDateFromIndex(index).date().day();
}

quint32 NivoDataManager::getOldestIndex() const
{
    return DM_sample_cache ? DM_sample_cache->oldestIndex() : 2000000000u;
}

QDateTime NivoDataManager::get_date_of_last_sample() const
{
    return NivoTime::toDateTime(Nivolast_good_sample_time);
}

QString NivoDataManager::setTimeOfLastGoodSample(double seconds)
{
    Nivolast_good_sample_time = seconds;
    return NivoFormat::formatDate(QStringLiteral("%H:%M"), NivoTime::toDateTime(seconds));
}

// ---- Read accessors -------------------------------------------------------------------------

float NivoDataManager::getTemperatureAtIndexConverted(int index)
{
    return convert(sampleRef(index).temperature_C, SelectorTemperature);
}

float NivoDataManager::getDewpointAtIndexConverted(int index)
{
    return convert(sampleRef(index).dewpoint_C, SelectorDewpoint);
}

float NivoDataManager::getWindchillAtIndexConverted(int index)
{
    return convert(sampleRef(index).windchill_C, SelectorWindchill);
}

float NivoDataManager::getPressureAtIndexConverted(int index)
{
    return convert(sampleRef(index).pressure_mB, SelectorPressure);
}

float NivoDataManager::getWindspeedAtIndexConverted(int index)
{
    return convert(sampleRef(index).windspeed_kmh, SelectorWindspeed);
}

float NivoDataManager::getPrecipitationAtIndexConverted(int index)
{
    return convert(sampleRef(index).precipitation_mm, SelectorPrecipitation);
}

float NivoDataManager::getWinddirectionAtIndex(int index)
{
    return sampleRef(index).winddirection_degrees;
}

float NivoDataManager::getRHAtIndexConverted(int index)
{
    const float rh = sampleRef(index).rh;
    return (rh >= 0 && rh <= 100) ? rh : 50.0f;
}

float NivoDataManager::get_data_converted_at_index(DataSelector selector, int index)
{
    switch (selector) {
    case SelectorTemperature:
        return getTemperatureAtIndexConverted(index);
    case SelectorDewpoint:
        return getDewpointAtIndexConverted(index);
    case SelectorWindchill:
        return getWindchillAtIndexConverted(index);
    case SelectorPressure:
        return getPressureAtIndexConverted(index);
    case SelectorWindspeed:
        return getWindspeedAtIndexConverted(index);
    case SelectorWinddirection:
        return getWinddirectionAtIndex(index);
    case SelectorPrecipitation:
    case SelectorCumulativePrecipitation:
        return getPrecipitationAtIndexConverted(index);
    case SelectorRH:
        return getRHAtIndexConverted(index);
    default:
        return 0.0f;
    }
}

int NivoDataManager::isEntryValid(int index)
{
    return sampleRef(index).validation;
}

QString NivoDataManager::get_conditions_at_index(int index)
{
    const QString text = sampleRef(index).conditionsString();
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

QString NivoDataManager::getDateAtIndexAsString(int index)
{
    const SlotTime slot = slotTimeOfIndex(index);
    // The slot's own wall time, also for a slot of the hour a spring clock change skips.
    const QDateTime date = slot.isValid()
                               ? QDateTime(slot.date(), QTime(slot.hour(), slot.minute()), Qt::UTC)
                               : getDateFromIndex(index);
    return NivoFormat::formatDate(QStringLiteral("%d-%b-%Y at %H:%M"), date);
}

// ---- Recording ------------------------------------------------------------------------------

float NivoDataManager::calc_precipitation(const QString &conditions)
{
    return PrecipitationEstimate::calc_precipitation(conditions);
}

void NivoDataManager::insert_reading(float temperature, float dewpoint, float windchill, float rh,
                                     float pressure, float windspeed, float winddirection,
                                     float precipitation, const QString &conditionsString,
                                     int validation, const QByteArray &imagery_sat_data,
                                     bool save_data)
{
    // One time for the whole reading: its month, its slot, its stamp, its place in the cache
    // and the gap before it all follow from it, however long the work below takes.
    const double stamp = now();
    const QDateTime at = NivoTime::toDateTime(stamp);
    loadCurrentMonthData(at);

    current_raw_temperature = temperature;
    current_raw_dewpoint = dewpoint;
    current_raw_windchill = windchill;
    current_raw_rh = rh;
    current_raw_pressure = pressure;
    current_raw_windspeed = windspeed;
    current_raw_winddirection = winddirection;
    current_raw_precipitation =
        precipitation < 0 ? calc_precipitation(conditionsString) : precipitation;
    latest_sample.temperature_C = temperature;
    latest_sample.dewpoint_C = dewpoint;
    latest_sample.windchill_C = windchill;
    latest_sample.rh = rh;
    latest_sample.pressure_mB = pressure;
    latest_sample.windspeed_kmh = windspeed;
    latest_sample.winddirection_degrees = winddirection;
    latest_sample.precipitation_mm = current_raw_precipitation;
    current_valid_state = validation;
    latest_sample.validation = validation;

    const int slot = MonthFilePaths::slotOfDate(at);
    // The program's clock, so that a run under a scaled or manual clock stays consistent.
    const double time_of_sample = validation == SampleReal ? stamp : -1.0;
    Nivolast_good_sample_time = stamp;
    latest_sample.time_of_sample = time_of_sample;
    latest_sample.setConditions(conditionsString);

    QVariantMap dict;
    dict.insert(QStringLiteral("validation"), qint64(validation));
    dict.insert(QStringLiteral("temperature_C"), double(temperature));
    dict.insert(QStringLiteral("dewpoint_C"), double(dewpoint));
    dict.insert(QStringLiteral("wind_chill_C"), double(windchill));
    dict.insert(QStringLiteral("rh"), double(rh));
    dict.insert(QStringLiteral("pressure_mB"), double(pressure));
    dict.insert(QStringLiteral("windspeed_kph"), double(windspeed));
    dict.insert(QStringLiteral("winddirection_degrees"), double(winddirection));
    dict.insert(QStringLiteral("precipitation_mm"), double(current_raw_precipitation));
    dict.insert(QStringLiteral("time_of_sample"), time_of_sample);
    dict.insert(QStringLiteral("user_notes"), QString());
    if (!conditionsString.isEmpty())
        dict.insert(QStringLiteral("current_conditions"), conditionsString);
    if (!imagery_sat_data.isEmpty())
        dict.insert(QStringLiteral("imagery_sat"), imagery_sat_data);

    bool stored = false;
    if (MonthDictionary *month = months.month()) {
        const bool inMonth = slot >= 0 && slot < month->sampleArray.size();
        if (inMonth && recordedInAnotherZone(month->sampleArray.at(slot), at.date(), slot)) {
            // The local clock went back over slots recorded in another time zone: what was
            // recorded first stays, and the cache keeps showing it.
            if (!keepingOtherZone) {
                logEntry(QStringLiteral("Location %1: the slot of %2 holds a reading recorded in "
                                        "another time zone; such slots are kept and the "
                                        "readings of their hours are not stored.")
                             .arg(which_location + 1)
                             .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
            }
            keepingOtherZone = true;
            dict = month->sampleArray.at(slot);
        } else {
            keepingOtherZone = false;
            month->date_of_last_sample = stamp;
            if (inMonth) {
                month->sampleArray[slot] = dict;
                months.markDirty();
                months.noteReading();
                stored = true;
            }
        }
    }

    sampleCacheWrite(dict, stamp);
    const bool interpolated = stored && validation == SampleReal && interpolateSamples();
    if (save_data && !interpolated)
        saveDataSet();
}

void NivoDataManager::insert_synth_data(bool save_data)
{
    float temperature = 10, dewpoint = 10, windchill = 10, rh = 0, windspeed = 10, direction = 180,
          pressure = 1000;
    // A void state (an empty history answered index 0) is no previous data either.
    if (current_valid_state == SampleReal || current_valid_state == SampleSynthesized) {
        temperature = current_raw_temperature;
        dewpoint = current_raw_dewpoint;
        windchill = current_raw_windchill;
        rh = current_raw_rh;
        windspeed = current_raw_windspeed;
        direction = current_raw_winddirection;
        pressure = current_raw_pressure;
        logEntry(L("Suspect data, using last known data!"));
    } else if (const std::optional<WeatherSample> last =
                   ReadingHistory::newestKnown(sampleCache(), 2 * 96)) {
        // Started again with the current slot still empty: the history's newest values.
        temperature = last->temperature_C;
        dewpoint = last->dewpoint_C;
        windchill = last->windchill_C;
        rh = last->rh;
        windspeed = last->windspeed_kmh;
        direction = last->winddirection_degrees;
        pressure = last->pressure_mB;
        logEntry(L("Suspect data, using last known data!"));
    } else {
        logEntry(L("Suspect data, no previous data, setting to defaults!"));
    }
    insert_reading(temperature, dewpoint, windchill, rh, pressure, windspeed, direction, -1.0f,
                   L("N/A"), SampleSynthesized, QByteArray(), save_data);
}

bool NivoDataManager::interpolateSamples()
{
    return SampleInterpolator::interpolateSamples(*this);
}

// ---- Images ---------------------------------------------------------------------------------

void NivoDataManager::insertImage(const QByteArray &data)
{
    const QDateTime at = nowDate();
    loadCurrentMonthData(at);
    const int slot = MonthFilePaths::slotOfDate(at);
    MonthDictionary *month = months.month();
    if (!month || slot < 0 || slot >= month->sampleArray.size())
        return;
    month->sampleArray[slot].insert(QStringLiteral("imagery_sat"), data);
    months.markDirty();
}

QByteArray NivoDataManager::getPictureDataByIndex(int index)
{
    const std::optional<QVariantMap> dict = getSampleDict(getDateFromIndex(index));
    if (!dict)
        return {};
    return dict->value(QStringLiteral("imagery_sat")).toByteArray();
}

bool NivoDataManager::wouldImageSearchLoadMonth(int index) const
{
    return getDateFromIndex(index).date().month() != last_month_loaded;
}

QByteArray NivoDataManager::getPictureDataByIndex(int index, bool searchRange)
{
    if (!searchRange)
        return getPictureDataByIndex(index);
    for (int i = index; i < index + 97; ++i) {
        if (wouldImageSearchLoadMonth(i))
            break;
        if (QByteArray data = getPictureDataByIndex(i); !data.isEmpty())
            return data;
    }
    for (int i = index; i >= std::max(index - 96, 0); --i) {
        if (wouldImageSearchLoadMonth(i))
            break;
        if (QByteArray data = getPictureDataByIndex(i); !data.isEmpty())
            return data;
    }
    return {};
}

int NivoDataManager::getLastImageIndex()
{
    for (int i = 0; i < 96; ++i) {
        if (!getPictureDataByIndex(i).isEmpty())
            return i;
    }
    return 10000;
}

// ---- One hour ago ---------------------------------------------------------------------------

WeatherSample NivoDataManager::getSampleInPastMinutes(int minutes)
{
    return getSample(NivoTime::toDateTime(now() - 60.0 * minutes));
}

float NivoDataManager::getTemperature1HourAgoConverted()
{
    return convert(getSampleInPastMinutes(60).temperature_C, SelectorTemperature);
}

float NivoDataManager::getDewpoint1HourAgoConverted()
{
    return convert(getSampleInPastMinutes(60).dewpoint_C, SelectorDewpoint);
}

float NivoDataManager::getWindchill1HourAgoConverted()
{
    return convert(getSampleInPastMinutes(60).windchill_C, SelectorWindchill);
}

float NivoDataManager::getPressure1HourAgoConverted()
{
    return convert(getSampleInPastMinutes(60).pressure_mB, SelectorPressure);
}

float NivoDataManager::getWindspeed1HourAgoConverted()
{
    return convert(getSampleInPastMinutes(60).windspeed_kmh, SelectorWindspeed);
}

float NivoDataManager::getPrecipitation1HourAgoConverted()
{
    return convert(getSampleInPastMinutes(60).precipitation_mm, SelectorPrecipitation);
}

float NivoDataManager::getRH1HourAgoConverted()
{
    return getSampleInPastMinutes(60).rh;
}

bool NivoDataManager::isDataValid1HourAgo()
{
    const int validation = getSampleInPastMinutes(60).validation;
    return validation == SampleReal || validation == SampleSynthesized;
}

// ---- Current values -------------------------------------------------------------------------

float NivoDataManager::get_current_temperature_converted() const
{
    return convert(current_raw_temperature, SelectorTemperature);
}

float NivoDataManager::get_current_dewpoint_converted() const
{
    return convert(current_raw_dewpoint, SelectorDewpoint);
}

float NivoDataManager::get_current_windchill_converted() const
{
    return convert(current_raw_windchill, SelectorWindchill);
}

float NivoDataManager::get_current_pressure_converted() const
{
    return convert(current_raw_pressure, SelectorPressure);
}

float NivoDataManager::get_current_windspeed_converted() const
{
    return convert(current_raw_windspeed, SelectorWindspeed);
}

float NivoDataManager::get_current_precipitation_converted() const
{
    return convert(current_raw_precipitation, SelectorPrecipitation);
}

float NivoDataManager::get_current_temperature_in_units(int flag) const
{
    return flag == 0 ? current_raw_temperature : get_current_temperature_converted();
}

// ---- Aggregates -----------------------------------------------------------------------------

void NivoDataManager::initMinMaxStruct(MinMaxStruct *record)
{
    *record = MinMaxStruct();
}

void NivoDataManager::convertMinMaxStruct(MinMaxStruct *record) const
{
    PeriodAggregates::convertMinMaxStruct(units, record);
}

MinMaxStruct NivoDataManager::initMinMaxOverPeriodInHours(int hours, int startIndex,
                                                          bool use_invalid)
{
    const MinMaxStruct result =
        PeriodAggregates::minMaxOverPeriod(*this, hours, startIndex, use_invalid);
    min_max_current = PeriodAggregates::drawingRange(result);
    return result;
}

MinMaxStruct NivoDataManager::initMinMaxOverSamples(const WeatherSample *samples, int hours,
                                                    int startIndex, bool use_invalid)
{
    const MinMaxStruct result =
        PeriodAggregates::minMaxOverSamples(*this, samples, hours, startIndex, use_invalid);
    min_max_current = PeriodAggregates::drawingRange(result);
    return result;
}

float NivoDataManager::getTotalPrecipitationOverPeriod(int hours, int startIndex, bool use_invalid)
{
    return PeriodAggregates::totalPrecipitation(*this, hours, startIndex, use_invalid);
}

PeriodAverages NivoDataManager::getAverageOverPeriodInHours(int hours, int startIndex,
                                                            bool use_invalid)
{
    return PeriodAggregates::averages(*this, hours, startIndex, use_invalid);
}

float NivoDataManager::get_min_item_converted(DataSelector selector) const
{
    return PeriodAggregates::item(min_max_current, selector, false);
}

float NivoDataManager::get_max_item_converted(DataSelector selector) const
{
    return PeriodAggregates::item(min_max_current, selector, true);
}

float NivoDataManager::getCurrentValueConverted(DataSelector selector) const
{
    switch (selector) {
    case SelectorTemperature:
        return get_current_temperature_converted();
    case SelectorDewpoint:
        return get_current_dewpoint_converted();
    case SelectorWindchill:
        return get_current_windchill_converted();
    case SelectorPressure:
        return get_current_pressure_converted();
    case SelectorWindspeed:
        return get_current_windspeed_converted();
    case SelectorPrecipitation:
        return get_current_precipitation_converted();
    case SelectorWinddirection:
        return current_raw_winddirection;
    case SelectorRH:
        return current_raw_rh;
    default:
        NSLog(QStringLiteral("Reached end of get_current_value_converted decode chain!"));
        return 0.0f;
    }
}

float NivoDataManager::getHourDelta(DataSelector selector)
{
    if (!isDataValid1HourAgo())
        return 10000000.0f;
    switch (selector) {
    case SelectorTemperature:
        return getCurrentValueConverted(selector) - getTemperature1HourAgoConverted();
    case SelectorDewpoint:
        return getCurrentValueConverted(selector) - getDewpoint1HourAgoConverted();
    case SelectorWindchill:
        return getCurrentValueConverted(selector) - getWindchill1HourAgoConverted();
    case SelectorPressure:
        return getCurrentValueConverted(selector) - getPressure1HourAgoConverted();
    case SelectorWindspeed:
        return getCurrentValueConverted(selector) - getWindspeed1HourAgoConverted();
    case SelectorPrecipitation:
        return getCurrentValueConverted(selector) - getPrecipitation1HourAgoConverted();
    case SelectorRH:
        return current_raw_rh - getRH1HourAgoConverted();
    case SelectorWinddirection:
        return -10000000.0f;
    default:
        NSLog(QStringLiteral("Reached end of get_hour_delta decode chain!"));
        return 0.0f;
    }
}

QString NivoDataManager::fill_delta_str(float change, DataSelector, bool scrolled)
{
    if (scrolled)
        return QStringLiteral(" ");
    if (change > 1000000.0f)
        return L("(Cal)");
    return NivoFormat::format(QStringLiteral("(%.1f)"), {double(change)});
}

void NivoDataManager::generateWebKeyData()
{
    if (!isLocationInUse())
        return;
    const QString conditions = host ? host->currentConditions(which_location) : QString();
    keyStrings = WebKeyData::keyStrings(*this, conditions);
}

QString NivoDataManager::getDataAsString(int index) const
{
    if (index < 0 || index >= keyStrings.size())
        return {};
    return keyStrings.at(index);
}

// ---- Test and debug data --------------------------------------------------------------------

float NivoDataManager::getTestData(DataSelector)
{
    return 0.0f;
}

void NivoDataManager::setLocationForTest()
{
    if (which_location < 0 || which_location > 2)
        return;
    SettingsStore *settings = SettingsStore::sharedInstance();
    const QString n = QString::number(which_location + 1);
    // The keys the fetch cycle reads for the primary source and decoder.
    settings->setString(L("No URL"), Keys::LocationURL.ofIndex(which_location));
    settings->setString(Localization::text(QStringLiteral("Debug Location ") + n),
                        Keys::Location.ofIndex(which_location));
    settings->setObject(QStringLiteral("YES"), Keys::LocationInUse.ofIndex(which_location));
    settings->setString(L("No Decoder"), Keys::LocationDecoderName.ofIndex(which_location));
    settings->synchronize();
}

void NivoDataManager::generateDebugArchive()
{
    setLocationForTest();
    for (int year = 2001; year <= 2004; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QDateTime date(QDate(year, month, 1), QTime(0, 0, 0), Qt::LocalTime);
            if (initialiseMonth(date, true))
                saveDataSet();
        }
        months.waitForSaves();   // a year on disk before it is announced, and out of memory
        logEntry(NivoFormat::format(L("Created test data for year %i, location %i"),
                                    {year, which_location + 1}));
    }
}
