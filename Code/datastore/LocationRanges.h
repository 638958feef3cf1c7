#pragma once
#include "DataSelector.h"
#include <QtGlobal>
#include <array>
#include <functional>

class NivoDataManager;

// The range a graph shows over all locations that take part in it: the locations in use whose
// graph is shown, or every location in use for a web graph. The controller calls these with
// its three data managers after each one computed its period range.
class LocationRanges final
{
public:
    LocationRanges() = delete;

    using Managers = std::array<const NivoDataManager *, 3>;
    // The graph's scale rounding: widens [*minimum, *maximum] to sensible bounds.
    using SensibleRange = std::function<void(float *minimum, float *maximum)>;

    struct Range
    {
        float minimum = 100000;
        float maximum = -10000;
    };

    // The raw range before rounding; a location without a data manager takes no part.
    static Range combinedRange(const Managers &managers, DataSelector selector, bool forWeb);
    static float get_max_item_converted_aggregate(const Managers &managers, DataSelector selector,
                                                  bool forWeb, const SensibleRange &sensible);
    static float get_min_item_converted_aggregate(const Managers &managers, DataSelector selector,
                                                  bool forWeb, const SensibleRange &sensible);
    // The furthest the graphs can scroll back: the largest oldest index of the locations in
    // use, 0 when none is.
    static quint32 getOldestindex(const Managers &managers);
};
