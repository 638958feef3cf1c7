#include "MonthSaveWorker.h"

#include <QMetaObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// What a save allocated and freed on this thread stays in its allocator arena, and the file's
// text (megabytes, once the allocator stopped mapping blocks that size) in the heap, unless
// given back: without this the resident memory grows by a few saves' worth and never shrinks.
void giveFreedMemoryBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}   // namespace

MonthSaveWorker::MonthSaveWorker(OutcomeHandler outcomeHandler) : handler(std::move(outcomeHandler))
{}

MonthSaveWorker::~MonthSaveWorker()
{
    {
        std::unique_lock guard(lock);
        idle.wait(guard, [this] { return queue.empty() && !busy; });
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void MonthSaveWorker::save(quint64 ticket, const QString &path, const MonthDictionary &month)
{
    {
        std::lock_guard guard(lock);
        queue.push_back(Job{ticket, path, month});
        if (!thread.joinable())   // started with the first save: a location never saved has none
            thread = std::thread([this] { run(); });
    }
    wake.notify_one();
}

void MonthSaveWorker::waitUntilIdle()
{
    {
        std::unique_lock guard(lock);
        idle.wait(guard, [this] { return queue.empty() && !busy; });
    }
    deliver();
}

void MonthSaveWorker::cancel()
{
    std::unique_lock guard(lock);
    for (const Job &job : queue)
        cancelledUpTo = std::max(cancelledUpTo, job.ticket);
    queue.clear();
    idle.wait(guard, [this] { return !busy; });
    for (const Outcome &outcome : done)
        cancelledUpTo = std::max(cancelledUpTo, outcome.ticket);
    done.clear();
}

void MonthSaveWorker::run()
{
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return stopping || !queue.empty(); });
        if (queue.empty())
            return;   // stopping, and nothing is left to write
        Job job = std::move(queue.front());
        queue.pop_front();
        busy = true;
        guard.unlock();

        Outcome outcome{job.ticket, job.path, MonthSaveStatus::WriteFailed, {}};
        outcome.status = MonthFileWriter::save(job.month, job.path, &outcome.reason);
        job = Job();   // the copy goes here, not on the main thread

        guard.lock();
        if (queue.empty()) {   // after the last save of a burst, once
            guard.unlock();
            giveFreedMemoryBack();
            guard.lock();
        }
        busy = false;
        const bool wasCancelled = outcome.ticket <= cancelledUpTo;
        if (!wasCancelled)
            done.push_back(std::move(outcome));
        if (queue.empty())
            idle.notify_all();
        if (!wasCancelled)
            QMetaObject::invokeMethod(
                &receiver, [this] { deliver(); }, Qt::QueuedConnection);
    }
}

void MonthSaveWorker::deliver()
{
    std::vector<Outcome> ready;
    {
        std::lock_guard guard(lock);
        ready.swap(done);
    }
    for (const Outcome &outcome : ready)
        handler(outcome);
}
