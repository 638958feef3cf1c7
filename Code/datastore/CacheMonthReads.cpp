/*
 * Reads month files ahead of their consumer on a pool of threads and delivers them in list order.
 * Workers draw indices from nextToRead, read without the lock, and put the result in the pending
 * slot of that index; next() waits for the slot whose turn it is. One mutex guards the counters
 * and slots, and one condition variable signals both finished reads and freed window space.
 */
#include "CacheMonthReads.h"

#include "KeptMonthSamples.h"
#include "MonthFileBytes.h"
#include "MonthFilePaths.h"
#include "SampleCache.h"

#include <algorithm>

QList<CacheMonthReads::Month> CacheMonthReads::scanOrder(int which_location, int year, int month,
                                                         int oldest,
                                                         std::optional<std::pair<int, int>> span)
{
    QList<Month> order;
    // Months are counted from year 0, so going back over a January needs no special case. March
    // 2024 is 24290; divided by 12 this gives 2024, remainder 2, hence month 3.
    const int newest = year * 12 + month - 1;
    // The scan stops at January of the earliest cached year or at oldest, whichever is later.
    const int last = std::max(oldest, (year - SampleCache::yearsCached + 1) * 12);
    for (int key = newest; key >= last; --key) {
        if (span && (key < span->first || key > span->second))
            continue;
        const int y = key / 12;
        const int m = key % 12 + 1;
        order.append({y, m, MonthFilePaths::pathForMonth(which_location, y, m)});
    }
    return order;
}

MonthReadStatus CacheMonthReads::readMonth(const QString &path, bool fast, MonthHeader *header,
                                           WeatherSample *samples)
{
    if (fast)
        return KeptMonthSamples::read(path, header, samples);
    const MonthFileBytes file(path);
    if (file.status() != MonthReadStatus::Ok)
        return file.status();
    return MonthFileReader::readSamples(file.bytes(), header, samples);
}

CacheMonthReads::CacheMonthReads(QList<Month> order, bool fastRead, int workers)
    : months(std::move(order)), fast(fastRead), window(size_t(std::max(workers, 1)) + 1),
      pending(size_t(months.size()))
{
    // Three months and eight workers start three threads. An empty list still starts one, which
    // returns at once.
    const int count = std::clamp(workers, 1, int(std::max<qsizetype>(months.size(), 1)));
    threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back([this] { work(); });
}

CacheMonthReads::~CacheMonthReads()
{
    {
        // Setting the flag under the lock keeps a worker from missing it between its check and its
        // sleep. A worker in the middle of a file finishes that file before it can be joined.
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread &thread : threads)
        thread.join();
}

void CacheMonthReads::work()
{
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(mutex);
            // With two workers the window is 3: after five months have been taken, indices up to 7
            // may be started. This bounds the sample buffers held at one time.
            changed.wait(lock, [this] {
                return stopping || nextToRead >= pending.size() || nextToRead < taken + window;
            });
            if (stopping || nextToRead >= pending.size())
                return;
            index = nextToRead++;
        }
        // A fresh buffer for every month, so that no bytes of another month show through
        // where a reader leaves a record's tail alone.
        Read read;
        read.path = months.at(qsizetype(index)).path;
        read.samples = std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
        read.status = readMonth(read.path, fast, &read.header, read.samples.get());
        {
            const std::lock_guard lock(mutex);
            pending[index].read = std::move(read);
            pending[index].done = true;
        }
        // Workers and the build wait on the same variable, so waking a single thread could pick
        // the wrong one.
        changed.notify_all();
    }
}

CacheMonthReads::Read *CacheMonthReads::next(int year, int month)
{
    std::unique_lock lock(mutex);
    // Releases the previous month's samples, even when this call goes on to return null.
    if (taken > 0)
        pending[taken - 1].read = {};   // the build has copied it
    if (taken >= pending.size())
        return nullptr;
    const Month &expected = months.at(qsizetype(taken));
    // taken stays as it is on a mismatch, so a later call for the expected month can still
    // succeed.
    if (expected.year != year || expected.month != month)
        return nullptr;
    const size_t index = taken++;
    // taken has moved the window on by one, so a waiting worker may start another month while this
    // thread waits.
    changed.notify_all();
    changed.wait(lock, [this, index] { return pending[index].done; });
    return &pending[index].read;
}
