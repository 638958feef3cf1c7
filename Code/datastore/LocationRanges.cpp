/*
 * Merges the period extremes of up to three locations into the one range a graph draws, and finds
 * how far back the graphs can scroll. Both aggregate getters run combinedRange afresh, hand the
 * pair to the rounding callback and return one end of it. Which locations take part is read from
 * the shared settings store at every call.
 */
#include "LocationRanges.h"

#include "NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>

LocationRanges::Range LocationRanges::combinedRange(const Managers &managers, DataSelector selector,
                                                    bool forWeb)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    Range range;
    for (int location = 0; location < 3; ++location) {
        const NivoDataManager *manager = managers[size_t(location)];
        if (!manager || !settings->boolForKey(Keys::LocationInUse.ofIndex(location)))
            continue;
        if (!forWeb && !settings->boolForKey(Keys::showGraph.ofIndex(location)))
            continue;
        const float maximum = manager->get_max_item_converted(selector);
        const float minimum = manager->get_min_item_converted(selector);
        // Location 0 replaces the starting values, the others only widen them. The start is
        // inverted (minimum 100000, maximum -10000), so when location 0 is skipped, location 1
        // with 3 to 12 still gives 3 to 12. When no location takes part, the inverted pair is
        // returned as it is.
        if (location == 0) {
            range.maximum = maximum;
            range.minimum = minimum;
        } else {
            range.maximum = std::max(range.maximum, maximum);
            range.minimum = std::min(range.minimum, minimum);
        }
    }
    return range;
}

float LocationRanges::get_max_item_converted_aggregate(const Managers &managers,
                                                       DataSelector selector, bool forWeb,
                                                       const SensibleRange &sensible)
{
    Range range = combinedRange(managers, selector, forWeb);
    // An empty std::function tests false and the raw end is returned; calling it would throw.
    if (sensible)
        sensible(&range.minimum, &range.maximum);
    return range.maximum;
}

float LocationRanges::get_min_item_converted_aggregate(const Managers &managers,
                                                       DataSelector selector, bool forWeb,
                                                       const SensibleRange &sensible)
{
    Range range = combinedRange(managers, selector, forWeb);
    if (sensible)
        sensible(&range.minimum, &range.maximum);
    return range.minimum;
}

quint32 LocationRanges::getOldestindex(const Managers &managers)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    quint32 oldest = 0;
    for (int location = 0; location < 3; ++location) {
        const NivoDataManager *manager = managers[size_t(location)];
        // The showGraph setting is not consulted, so a location in use with a hidden graph still
        // counts.
        if (manager && settings->boolForKey(Keys::LocationInUse.ofIndex(location)))
            oldest = std::max(oldest, manager->getOldestIndex());
    }
    return oldest;
}
