#include "SharedServices.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<SharedServices::Destroyer> &alive()
{
    static std::vector<SharedServices::Destroyer> destroyers;
    return destroyers;
}
}   // namespace

void SharedServices::created(Destroyer destroy)
{
    alive().push_back(destroy);
}

void SharedServices::forget(Destroyer destroy)
{
    auto &list = alive();
    list.erase(std::remove(list.begin(), list.end(), destroy), list.end());
}

void SharedServices::destroyAll()
{
    // A destroyer removes itself; a service may use an older one while it goes.
    while (!alive().empty())
        alive().back()();
}

int SharedServices::count()
{
    return int(alive().size());
}
