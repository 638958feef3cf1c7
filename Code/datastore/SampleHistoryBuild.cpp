/*
 * Fills the sample cache from the month files, on the calling thread or on a worker started ahead
 * of time. Both ways hand the cache a callback that delivers one month at a time, from memory,
 * from parallel reads or straight from disk. A fast pass comes first, and if it fails a careful
 * pass follows on the calling thread unless the months are halted. The worker neither logs nor
 * asks: it leaves notes, which finishBackgroundBuild replays before it takes over the cache and
 * loads the current month.
 */
#include "SampleHistory.h"

#include "CacheMonthReads.h"
#include "CorruptDataQuestion.h"
#include "DataStoreHost.h"
#include "MonthDictionary.h"
#include "MonthFileBytes.h"
#include "MonthFilePaths.h"
#include "MonthStore.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

// Shared by the worker and its owner without a lock. The start time, timer and current path are
// set before the thread starts; what the worker makes may be read only after the thread is joined.
struct SampleHistory::BackgroundBuild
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

namespace {
// The month files' defaults, with the visibility the reference samples carry.
WeatherSample referenceSample(int validation)
{
    WeatherSample sample = MonthDictionary::defaultSample();
    sample.visibility_km = 100.0f;
    sample.validation = validation;
    return sample;
}
}   // namespace

SampleHistory::SampleHistory(int location, const Clock &theClock, MonthStore &store,
                             const NivoUnits &units)
    : which_location(location), clock(theClock), months(store), placeUnits(units)
{
    void_sample = referenceSample(SampleVoid);
}

SampleHistory::~SampleHistory()
{
    // The worker uses this object through its captured pointer, and destroying a std::thread that
    // is still joinable ends the program, so the join has to come first.
    joinBackgroundBuild();
}

// Delivers one month to the cache build. Loaded means the records and count are set, Missing that
// the month has nothing to give, and Failed, which only the fast pass returns, that the careful
// pass is needed. Notes go to the deferred list when there is one, which is how a call on the
// worker is told from one on the main thread.
SampleCache::MonthRead SampleHistory::readMonthForCache(int year, int month, WeatherSample *records,
                                                        int *count, bool fast, bool past,
                                                        CacheMonthReads *reads,
                                                        DeferredNotes *deferred)
{
    // The path names the month, so it also decides how many slots the month spans.
    const int samples = MonthFilePaths::daysInMonth(year, month) * SampleCache::slotsPerDay;
    if (months.outsideReadSpan(year, month))
        return SampleCache::MonthRead::Missing;

    // A month with unsaved changes is read from memory, so a failed save never hides readings
    // from the cache.
    // (A build on a worker thread belongs to a place just made: nothing is held yet.)
    if (const MonthDictionary *unsaved = deferred ? nullptr : months.unsavedMonth(year, month)) {
        // The month's turn among the reads made ahead is taken even though its result is not used.
        if (reads)
            reads->next(year, month);
        // The copy stops at the slots the month can have, 2880 for 30 days. A shorter array is not
        // padded; it just reports a smaller count.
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
        // Only a good read has samples to copy; with any other status the records stay as they
        // were, and the switch below decides what the month counts as.
        if (status == MonthReadStatus::Ok)
            std::memcpy(static_cast<void *>(target), read->samples.get(),
                        sizeof(WeatherSample) * size_t(header.number_of_samples));
    } else {
        path = MonthFilePaths::getPathForMonth(which_location, year, month, false);
        // With no file for the current month, a read-only history still gets a full month of empty
        // records, while otherwise the month is just missing.
        if (path.isEmpty())
            return months.isReadOnly() && !past ? emptyCurrentMonth(records, count, samples)
                                                : SampleCache::MonthRead::Missing;
        status = CacheMonthReads::readMonth(path, fast, &header, target);
    }

    switch (status) {
    case MonthReadStatus::Ok:
        // The path outranks the header. A file of 2880 samples in a 31-day month of 2976 keeps its
        // own in slots 0 to 2879, and slots 2880 to 2975 are filled with empty samples. The count
        // reported is the month's, not the file's.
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
        return months.isReadOnly() && !past ? emptyCurrentMonth(records, count, samples)
                                            : SampleCache::MonthRead::Missing;
    case MonthReadStatus::Empty:
    case MonthReadStatus::Rejected:
        // Read only, nothing starts the current month again: it reads as never written.
        if (months.isReadOnly() && !past)
            return emptyCurrentMonth(records, count, samples);
        // An older month is skipped and the history goes on before it; read only there is
        // nobody to ask and no second pass to take.
        if (past && (months.isReadOnly() || !fast)) {
            noteFile(deferred, path, QStringLiteral("unreadable"),
                     {QStringLiteral("Skipped the unreadable month file %1 and left it as "
                                     "it is; its month reads as never recorded.")
                          .arg(path)});
            return SampleCache::MonthRead::Missing;
        }
        // The fast pass gives up here, and the careful pass then meets the same file with fast
        // false, skipping it if its month is past. Only a file with Empty status leads to a
        // question; a rejected one fails the pass without asking.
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

// Passes off a month of empty samples as Loaded, so the cache treats the current month as present.
// Records, when given, must have room for the full number of samples; when null, only the count is
// set.
SampleCache::MonthRead SampleHistory::emptyCurrentMonth(WeatherSample *records, int *count,
                                                        int samples)
{
    const WeatherSample empty = MonthDictionary::sampleFromDict(MonthDictionary::newSampleDict());
    if (records)
        std::fill(records, records + samples, empty);
    *count = samples;
    return SampleCache::MonthRead::Loaded;
}

void SampleHistory::noteFile(DeferredNotes *deferred, const QString &path, const QString &cause,
                             const QStringList &lines)
{
    // A deferred notice is just stored, and logFileNotice sees it once the build is finished on
    // the main thread.
    if (deferred)
        deferred->notices.push_back({path, cause, lines});
    else
        months.logFileNotice(path, cause, lines);
}

void SampleHistory::askAboutEmptyMonth(int year, int month, const QString &path)
{
    // Asked once a run: the cache is built again after every gap it fills.
    if (!months.logFileNotice(path, QStringLiteral("asked"), {}))
        return;
    // Without a host nobody can be asked, so a ready answer is taken. The location goes out
    // counted from one: location 0 is asked about as 1.
    const DataStoreHost::CorruptDataAnswer answer =
        host ? host->askAboutCorruptData(which_location + 1, month, year)
             : CorruptDataQuestion::answerUnasked(which_location + 1, month, year);
    // Halting is what keeps initReadOnly and completeInit from starting the careful pass. Other
    // answers change nothing here, and that pass goes ahead.
    if (answer == DataStoreHost::CorruptDataAnswer::Quit)
        months.halt();
}

int SampleHistory::cacheBuildThreadsFor(int places)
{
    // Each month being read holds a few hundred kilobytes of its file's pages and a month of
    // records: more than a few at once cost memory and gain nothing, the disk being the limit
    // by then.
    constexpr int readsAtOnce = 9;
    const int cores = std::clamp(QThread::idealThreadCount(), 1, readsAtOnce);
    // Shares the cores among the places, rounding up: 8 cores and 3 places give (8 + 2) / 3 = 3
    // threads each. The outer limit keeps the result at 1 or more when places outnumber cores, and
    // the inner one avoids dividing by zero.
    return std::max((cores + places - 1) / std::max(places, 1), 1);
}

bool SampleHistory::buildCache(bool fast, const QDateTime &at)
{
    const QString hello =
        NivoFormat::format(L("DM %i: Initialising sample cache"), {which_location});
    if (fast)
        NSLogVerbose(hello);
    else
        logEntry(hello);
    // An existing cache is filled again in place, so the careful pass reuses the one the fast pass
    // left.
    if (!cache)
        cache = std::make_unique<SampleCache>();
    const QDate today = at.toLocalTime().date();
    // A thread count of 0 means none was set, and the number is then worked out as for a single
    // place.
    const int threads = cacheBuildThreads > 0 ? cacheBuildThreads : cacheBuildThreadsFor(1);
    const int oldest =
        MonthFilePaths::oldestMonthOnDisk(which_location, today.year(), today.month());
    std::unique_ptr<CacheMonthReads> reads;
    // With a single thread there are no reads ahead, and readMonthForCache opens each file itself
    // when its turn comes. A read-only scan is cut to the read span, since months outside it are
    // turned away before a read is taken.
    if (threads > 1) {
        reads = std::make_unique<CacheMonthReads>(
            CacheMonthReads::scanOrder(which_location, today.year(), today.month(), oldest,
                                       months.isReadOnly() ? months.readSpan() : std::nullopt),
            fast, threads);
    }
    return fillCache(*cache, fast, today, MonthFilePaths::slotOfDate(at), oldest, reads.get(),
                     nullptr);
}

bool SampleHistory::fillCache(SampleCache &target, bool fast, QDate today, int currentSlot,
                              int oldest, CacheMonthReads *reads, DeferredNotes *deferred)
{
    // The oldest month arrives as one number, year * 12 + month - 1. So 24293 splits into 24293 /
    // 12 = 2024 and 24293 % 12 + 1 = 6, June 2024.
    return target.build(today.year(), today.month(), currentSlot, oldest / 12, oldest % 12 + 1,
                        [this, fast, today, reads, deferred](int year, int month,
                                                             WeatherSample *records, int *count) {
                            // Compared with the day the build was started for, not with the clock,
                            // so a build that runs past midnight at a month's end keeps to one
                            // current month.
                            const bool past = year != today.year() || month != today.month();
                            return readMonthForCache(year, month, records, count, fast, past, reads,
                                                     deferred);
                        });
}

void SampleHistory::startBuild(int threads)
{
    // A second call while a build is held does nothing, so a finished build must be taken over or
    // dropped before another can start.
    if (background || !months.isLocationInUse())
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
    // The scan order begins with the current month only if that month is in it. Otherwise the path
    // stays empty and no extra thread is started to parse the file.
    if (!order.isEmpty() && order.first().year == today.year() &&
        order.first().month == today.month())
        build->currentPath = order.first().path;
    // The worker gets the plain pointer because the unique_ptr is moved into the member below; the
    // object itself stays where it is.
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
                    // A file that could not be read keeps its status and no contents. Otherwise
                    // the fast parser is tried, and the full parser only when that returns
                    // nothing.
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
            // The worker makes the fast pass only. A failure is just recorded, and the careful
            // pass waits for completeInit on the main thread.
            state->built =
                fillCache(*state->cache, true, today, slot, oldest, &reads, &state->notes);
            // Joined before the worker ends, so whoever has joined the worker can also rely on
            // currentMonth being complete.
            if (current.joinable())
                current.join();
        });
    background = std::move(build);
}

void SampleHistory::joinBackgroundBuild()
{
    // The build stays held after the join, so it can still be finished or dropped, and the
    // joinable check makes a repeated call harmless.
    if (background && background->thread.joinable())
        background->thread.join();
}

void SampleHistory::dropBackgroundBuild()
{
    joinBackgroundBuild();
    background.reset();
}

bool SampleHistory::finishBackgroundBuild()
{
    // Taken out of the member first, so the history no longer counts as building in the background
    // while the steps below run.
    const std::unique_ptr<BackgroundBuild> done = std::move(background);
    if (!done)
        return false;
    if (done->thread.joinable())
        done->thread.join();
    BackgroundBuild &build = *done;
    months.save();
    NSLogVerbose(NivoFormat::format(L("DM %i: Initialising sample cache"), {which_location}));
    for (const DeferredNotes::Notice &notice : build.notes.notices)
        months.logFileNotice(notice.subject, notice.cause, notice.lines);
    // The question matters only when the pass failed. It has to come before completeInit, which
    // checks whether the answer halted the months.
    if (!build.built && build.notes.emptyMonth) {
        const DeferredNotes::EmptyMonth &empty = *build.notes.emptyMonth;
        askAboutEmptyMonth(empty.year, empty.month, empty.path);
    }
    cache = std::move(build.cache);
    // The month parsed by the worker is handed over before completeInit, whose last step loads the
    // current month, and whatever is left of it is dropped right after.
    if (build.currentMonth)
        months.setReadAhead(build.currentPath, std::move(*build.currentMonth));
    completeInit(build.built, NivoTime::toDateTime(build.at), build.took);
    months.dropReadAhead();
    return true;
}

void SampleHistory::init(double at)
{
    QElapsedTimer took;
    took.start();
    // Saved before the build, so the files it reads hold the latest changes.
    months.save();
    const QDateTime date = NivoTime::toDateTime(at);
    completeInit(buildCache(true, date), date, took);
}

// Common end of both kinds of build. Once halted it returns early, so neither the after-build step
// nor the loading of the current month runs. The result of the careful pass is not checked: the
// remaining steps run with whatever it could fill.
void SampleHistory::completeInit(bool built, const QDateTime &date, const QElapsedTimer &took)
{
    if (!built) {
        if (months.isHalted())
            return;
        logEntry(L("sampleCacheInit2 failed, running sampleCacheInit"));
        buildCache(false, date);
    }
    // Calling an empty std::function throws, so the step runs only if one was set.
    if (afterBuild)
        afterBuild();
    // The time covers the after-build step but not the loading of the current month. For a worker
    // build it counts from startBuild, including any wait before the build was finished.
    NSLogVerbose(NivoFormat::format(L("DM %i: Sample cache initialised. Took %.2f seconds"),
                                    {which_location, double(took.elapsed()) / 1000.0}));
    months.loadCurrentMonthData(date);
}
