#include "ReadOnlyPlaces.h"

#include "datastore/NivoDataManager.h"

ReadOnlyPlaces::ReadOnlyPlaces() = default;

ReadOnlyPlaces::~ReadOnlyPlaces() = default;

void ReadOnlyPlaces::load(int locationSet)
{
    for (int location = 0; location < 3; ++location) {
        if (!(locationSet & (1 << location)) || managers[size_t(location)])
            continue;
        auto manager = std::make_unique<NivoDataManager>(location);
        manager->initLocationReadOnly();
        managers[size_t(location)] = std::move(manager);
    }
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
