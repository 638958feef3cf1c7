#include "ReadOnlyPlaces.h"

#include "datastore/NivoDataManager.h"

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
    for (int location = 0; location < 3; ++location) {
        if (!(locationSet & (1 << location)) || managers[size_t(location)])
            continue;
        auto manager = std::make_unique<NivoDataManager>(location);
        if (from && to)
            manager->setReadOnlySpan(*from, *to);
        manager->initLocationReadOnly();
        managers[size_t(location)] = std::move(manager);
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
