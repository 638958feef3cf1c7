/*
 * Spreads a list of callables over a shared thread pool and blocks on a latch until the last one
 * finishes.
 */
#include "ParallelRun.h"

#include <QThreadPool>
#include <latch>

namespace {
Q_GLOBAL_STATIC(QThreadPool, graphThreads)
}   // namespace

void ParallelRun::together(const std::vector<std::function<void()>> &tasks)
{
    if (tasks.empty())
        return;
    QThreadPool *threads = graphThreads();
    if (threads->expiryTimeout() != 60000)
        threads->setExpiryTimeout(60000);
    // The caller runs one task itself, so three tasks count down from 2.
    std::latch done(std::ptrdiff_t(tasks.size() - 1));
    for (size_t k = 1; k < tasks.size(); ++k) {
        threads->start([&tasks, &done, k] {
            tasks[k]();
            done.count_down();
        });
    }
    tasks.front()();
    done.wait();
}
