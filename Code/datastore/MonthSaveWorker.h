#pragma once
#include "MonthDictionary.h"
#include "MonthFileWriter.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Writes month files on a thread of its own, one at a time in the order they were handed over,
// so the thread that hands them over never waits for libplist or the disk. The worker neither
// logs nor reads settings: each outcome is handed back on the thread that made the worker,
// from its event loop or from waitUntilIdle.
class MonthSaveWorker final
{
    Q_DISABLE_COPY_MOVE(MonthSaveWorker)
public:
    struct Outcome
    {
        quint64 ticket = 0;
        QString path;
        MonthSaveStatus status = MonthSaveStatus::WriteFailed;
        QString reason;
    };
    using OutcomeHandler = std::function<void(const Outcome &)>;

    explicit MonthSaveWorker(OutcomeHandler handler);
    // Finishes every save handed over (none is dropped), without handing back their outcomes.
    ~MonthSaveWorker();

    // The month is a copy (its samples shared until either side changes them).
    void save(quint64 ticket, const QString &path, const MonthDictionary &month);
    // Blocks until every save handed over is done, then hands back the outcomes not yet handed.
    void waitUntilIdle();
    // Drops the saves not yet started and waits for the one being written; their outcomes are
    // not handed back.
    void cancel();

private:
    struct Job
    {
        quint64 ticket = 0;
        QString path;
        MonthDictionary month;
    };

    void run();
    void deliver();

    OutcomeHandler handler;
    QObject receiver;   // lives on the thread that made the worker: outcomes arrive there

    std::mutex lock;
    std::condition_variable wake;   // a job arrived or stopping was asked
    std::condition_variable idle;   // the queue ran empty
    std::deque<Job> queue;
    std::vector<Outcome> done;
    bool busy = false;   // a job is being written
    bool stopping = false;
    quint64 cancelledUpTo = 0;   // outcomes of tickets up to this one are not handed back
    std::thread thread;
};
