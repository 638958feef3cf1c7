#include "ReadOnlyPlaces.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QThread>
#include <algorithm>
#include <thread>
#include <vector>

ReadOnlyPlaces::ReadOnlyPlaces() = default;

ReadOnlyPlaces::~ReadOnlyPlaces() = default;

void ReadOnlyPlaces::load(int locationSet)
{
    load(locationSet, nullptr, nullptr);
}

void ReadOnlyPlaces::load(int locationSet, const QDateTime &from, const QDateTime &to)
{
    load(locationSet, &from, &to);
}

void ReadOnlyPlaces::load(int locationSet, const QDateTime *from, const QDateTime *to)
{
    std::vector<int> toLoad;
    for (int location = 0; location < 3; ++location) {
        if ((locationSet & (1 << location)) && !managers[size_t(location)])
            toLoad.push_back(location);
    }
    if (toLoad.empty())
        return;
    // A command holds nothing else: every core reads months, shared out between the places.
    const int threads = std::max(QThread::idealThreadCount() / int(toLoad.size()),
                                 NivoDataManager::cacheBuildThreadsFor(int(toLoad.size())));
    for (const int location : toLoad) {
        auto manager = std::make_unique<NivoDataManager>(location);
        if (from && to)
            manager->setReadOnlySpan(*from, *to);
        manager->setCacheBuildThreads(threads);
        managers[size_t(location)] = std::move(manager);
    }
    // The places load at once: the first here, each other on a thread of its own that reads
    // a snapshot of the settings and keeps its log entries until the ones before it are
    // logged, so the log reads as if they had loaded one after another.
    SettingsStore *settings = SettingsStore::sharedInstance();
    // The shared services the loads use are made here, before the threads read them.
    LogManager::sharedInstance();
    TimeBaseManager::sharedInstance();
    Localization::sharedInstance();
    const SettingsStore::Snapshot values = settings->snapshot();
    std::vector<LogManager::Deferred> deferred(toLoad.size());
    std::vector<std::thread> workers;
    for (size_t k = 1; k < toLoad.size(); ++k) {
        NivoDataManager *manager = managers[size_t(toLoad[k])].get();
        LogManager::Deferred *entries = &deferred[k];
        workers.emplace_back([manager, entries, values] {
            const SettingsStore::ThreadView view(values);
            const LogManager::Deferred::Scope scope(entries);
            manager->initLocationReadOnly();
        });
    }
    managers[size_t(toLoad.front())]->initLocationReadOnly();
    for (size_t k = 0; k < workers.size(); ++k) {
        workers[k].join();
        deferred[k + 1].replay();
    }
}

QStringList ReadOnlyPlaces::skippedMonthFiles() const
{
    QStringList files;
    for (const std::unique_ptr<NivoDataManager> &manager : managers) {
        if (manager)
            files += manager->skippedMonthFiles();
    }
    return files;
}

NivoDataManager *ReadOnlyPlaces::manager(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex > 2)
        return nullptr;
    return managers[size_t(locationIndex)].get();
}

DataManagerLookup ReadOnlyPlaces::lookup() const
{
    return [this](int locationIndex) { return manager(locationIndex); };
}
