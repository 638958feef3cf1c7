/*
 * Supplies graphs with a span of readings per location, converted to display units, with their
 * axis range and daily rain peak. series() returns a cached span and has fill() read it again when
 * isStale() finds a difference; prepare() can refill several locations at once beforehand. Offset
 * 0 of a span is its newest slot and higher offsets lie further back. frozenCopy() makes a copy
 * that no longer asks the data managers and answers only for the newest span of one length.
 */
#include "GraphSamples.h"
#include "ParallelRun.h"

#include "datastore/NivoDataManager.h"
#include "datastore/PeriodAggregates.h"
#include "datastore/ReadingHistory.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <climits>

GraphSamples::~GraphSamples() = default;

std::unique_ptr<GraphSamples> GraphSamples::frozenCopy(const ManagerLookup &managers,
                                                       unsigned length)
{
    auto copy = std::make_unique<GraphSamples>(managers);
    // Fills two or more stale locations together; a single one is left to the series() call in the
    // loop below.
    copy->prepare(0, length);
    auto state = std::make_unique<Frozen>();
    state->length = length;
    // Location 0 sets the units here, as it does for unitsOf() and convert() on a live object.
    if (const NivoDataManager *first = copy->manager(0)) {
        const NivoUnits &units = first->getUnits();
        state->units.t_units_type = units.t_units_type;
        state->units.d_units_type = units.d_units_type;
        state->units.p_units_type = units.p_units_type;
        state->units.w_units_type = units.w_units_type;
        state->units.winddirection_units_type = units.winddirection_units_type;
        state->units.precipitation_units_type = units.precipitation_units_type;
        state->units.rh_units_type = units.rh_units_type;
        state->haveUnits = true;
    }
    for (int location = 0; location < 3; ++location) {
        const size_t k = size_t(location);
        // Has to run while the copy still has its lookup: this call fills the cache if prepare()
        // did not, and a null answer is remembered as a location without data.
        state->held[k] = copy->series(location, 0, length) != nullptr;
        state->newest[k] = copy->newestCode(location);
        const NivoDataManager *place = copy->manager(location);
        // The time the newest slot stands for, as the live graph reads it.
        if (place && place->getTIofLastSample() != 0)
            state->lastDate[k] = place->getDateFromIndex(0);
    }
    // From here manager() returns null for every location, so the methods have to look at frozen
    // first. Setting frozen any earlier would make series() and newestCode() above answer from an
    // unfinished state.
    copy->lookup = nullptr;
    copy->frozen = std::move(state);
    return copy;
}

NivoDataManager *GraphSamples::manager(int locationIndex) const
{
    if (!lookup || locationIndex < 0 || locationIndex > 2)
        return nullptr;
    return lookup(locationIndex);
}

bool GraphSamples::isLocationInUse(int locationIndex)
{
    return SettingsStore::sharedInstance()->boolForKey(Keys::LocationInUse.ofIndex(locationIndex));
}

int GraphSamples::unitsOf(DataSelector selector) const
{
    if (frozen)
        return frozen->haveUnits ? frozen->units.get_units(selector) : 0;
    const NivoDataManager *first = manager(0);
    // Without a manager the unit code is 0, and convert() hands values back unchanged to match.
    return first ? first->get_units(selector) : 0;
}

float GraphSamples::convert(float value, DataSelector selector) const
{
    if (frozen)
        return frozen->haveUnits ? frozen->units.convert(value, selector) : value;
    const NivoDataManager *first = manager(0);
    return first ? first->convert(value, selector) : value;
}

const GraphSeries *GraphSamples::series(int locationIndex, unsigned scroll, unsigned length)
{
    if (frozen) {
        // The copy holds one span per location, so another scroll or length gets null rather than
        // the wrong slots. The in-use setting is still read at the time of the call.
        const bool held = locationIndex >= 0 && locationIndex < 3 &&
                          frozen->held[size_t(locationIndex)] && scroll == 0 &&
                          length == frozen->length && isLocationInUse(locationIndex);
        return held ? &cached[size_t(locationIndex)] : nullptr;
    }
    NivoDataManager *place = manager(locationIndex);
    if (!place || !isLocationInUse(locationIndex))
        return nullptr;
    if (isStale(locationIndex, place, scroll, length))
        fill(locationIndex, place, scroll, length);
    // Points into this object's cache: a later call for the same location with another span
    // overwrites what an earlier pointer shows.
    return &cached[size_t(locationIndex)];
}

bool GraphSamples::isStale(int locationIndex, const NivoDataManager *place, unsigned scroll,
                           unsigned length) const
{
    const GraphSeries &held = cached[size_t(locationIndex)];
    // These four are what fill() stamps at its end. A new generation outdates every location at
    // once, a new last sample time only its own.
    return held.generation != generation || held.scroll != int(scroll) || held.length != length ||
           held.lastSampleTime != place->getTIofLastSample();
}

void GraphSamples::prepare(unsigned scroll, unsigned length)
{
    if (frozen)
        return;
    std::vector<std::pair<int, NivoDataManager *>> stale;
    for (int location = 0; location < 3; ++location) {
        NivoDataManager *place = manager(location);
        if (place && isLocationInUse(location) && isStale(location, place, scroll, length))
            stale.emplace_back(location, place);
    }
    if (stale.size() < 2)
        return;   // series() reads a single one when it is asked for
    std::vector<std::function<void()>> work;
    // Each job writes only its own location's entries in cached and spanSamples, so the jobs do
    // not share a buffer. Anything fill() comes to write beyond those would be shared between
    // them.
    for (const auto &[location, place] : stale)
        work.push_back(
            [this, location, place, scroll, length] { fill(location, place, scroll, length); });
    ParallelRun::together(work);
}

void GraphSamples::fill(int locationIndex, NivoDataManager *place, unsigned scroll, unsigned length)
{
    GraphSeries *series = &cached[size_t(locationIndex)];
    std::vector<WeatherSample> &buffer = spanSamples[size_t(locationIndex)];
    // Both ends belong to the span: length 95 means 96 slots.
    const size_t count = size_t(length) + 1;
    // Every column is reset to full size, so no value of an earlier, longer span survives and each
    // column can be indexed up to length.
    series->codes.assign(count, quint8(SampleVoid));
    for (auto &column : series->values)
        column.assign(count, 0.0f);
    const WeatherSample &none = place->getVoidSample();
    const SampleCache *cache = place->sampleCache();
    // Read once: the values and the range below both come from these, a month at a time; what
    // the cache does not hold reads as the void sample.
    buffer.resize(count);
    const int first = int(std::min<unsigned>(scroll, INT_MAX));
    // Added in 64 bits because scroll plus length could wrap in 32, then capped since the cache is
    // read by int indexes.
    const int last = int(std::min<quint64>(quint64(scroll) + length, INT_MAX));
    const size_t held =
        cache ? size_t(std::max(cache->readRange(first, last, buffer.data()), 0)) : 0;
    // A missing cache or a negative result counts as nothing read, which leaves the whole buffer
    // void. The smaller of held and count keeps the start inside the buffer.
    std::fill(buffer.begin() + qsizetype(std::min(held, count)), buffer.end(), none);
    series->firstReading = ReadingHistory::firstReadingIndex(cache);
    series->readingsInView = 0;
    for (size_t offset = 0; offset < count; ++offset) {
        const WeatherSample &sample = buffer[offset];
        const int index = int(scroll + offset);
        const bool known = ReadingHistory::isKnown(sample.validation, index, series->firstReading);
        // A slot that is neither known nor void is marked empty, so whoever reads the codes does
        // not take it for a reading.
        series->codes[offset] = known || sample.validation == SampleVoid ? quint8(sample.validation)
                                                                         : quint8(SampleEmpty);
        if (sample.validation == SampleReal)
            ++series->readingsInView;
        series->values[SelectorTemperature][offset] =
            place->convert(sample.temperature_C, SelectorTemperature);
        series->values[SelectorDewpoint][offset] =
            place->convert(sample.dewpoint_C, SelectorDewpoint);
        series->values[SelectorWindchill][offset] =
            place->convert(sample.windchill_C, SelectorWindchill);
        series->values[SelectorPressure][offset] =
            place->convert(sample.pressure_mB, SelectorPressure);
        series->values[SelectorWindspeed][offset] =
            place->convert(sample.windspeed_kmh, SelectorWindspeed);
        series->values[SelectorWinddirection][offset] = sample.winddirection_degrees;
        series->values[SelectorPrecipitation][offset] =
            place->convert(sample.precipitation_mm, SelectorPrecipitation);
        // A humidity outside 0 to 100 is replaced by 50, which keeps it on the fixed 0 to 100
        // axis. NaN fails both tests and becomes 50 too.
        series->values[SelectorRH][offset] =
            (sample.rh >= 0 && sample.rh <= 100) ? sample.rh : 50.0f;
    }
    series->slotOfDayOfOldest = place->slotOfDayOfIndex(int(scroll + length));
    float total = 0;
    float peak = 0;
    int slot = series->slotOfDayOfOldest;
    // Runs from the oldest slot forward in time while slot counts the quarter hours of the day. If
    // the oldest is slot 40, the total starts again 56 slots later, at midnight. The first day
    // counts only from the left edge of the view.
    for (size_t offset = length; offset >= 1; --offset, ++slot) {
        if (slot > 95) {
            total = 0;
            slot = 0;
        }
        // The value is a rate per hour and a slot lasts a quarter of one: 4 mm/h adds 1 mm. Only
        // real samples add to the total.
        if (series->codes[offset] == SampleReal)
            total += series->values[SelectorPrecipitation][offset] * 0.25f;
        peak = std::max(peak, total);
    }
    series->dailyTotalPeak = peak;
    // The data manager's own period range, over the samples read above: every index of it lies
    // inside the cache, where a sample the cache does not hold is the void sample (the scroll
    // is kept there, see oldestIndex()).
    const int hours = int(length / 4);
    if (int(scroll) + 4 * hours <= NivoDataManager::uncachedIndexLimit)
        series->range = place->initMinMaxOverSamples(buffer.data(), hours, int(scroll), false);
    else
        series->range = MinMaxStruct();
    series->range = PeriodAggregates::drawingRange(series->range);
    // The stamps isStale() compares. A field added to one of the two methods needs its counterpart
    // in the other.
    series->scroll = int(scroll);
    series->length = length;
    series->lastSampleTime = place->getTIofLastSample();
    series->generation = generation;
}

quint32 GraphSamples::oldestIndex(unsigned length) const
{
    // Back to the places' first reading, shown at the left edge: older slots hold nothing.
    qint64 first = -1;
    for (int k = 0; k < 3; ++k) {
        const NivoDataManager *place = manager(k);
        if (place && isLocationInUse(k))
            first =
                std::max<qint64>(first, ReadingHistory::firstReadingIndex(place->sampleCache()));
    }
    // With the first reading at index 1000 and a length of 95 the furthest scroll is 905. A
    // history shorter than the span, or no location in use, gives 0.
    const quint32 oldest = quint32(std::max<qint64>(0, first - qint64(length)));
    // Keeps scroll + length within the manager's index limit, which fill() relies on for the
    // range.
    const qint64 reachable =
        std::max<qint64>(0, NivoDataManager::uncachedIndexLimit - qint64(length));
    return quint32(std::min<qint64>(oldest, reachable));
}

int GraphSamples::newestCode(int locationIndex) const
{
    if (frozen)
        return locationIndex >= 0 && locationIndex < 3 ? frozen->newest[size_t(locationIndex)]
                                                       : int(SampleVoid);
    const NivoDataManager *place = manager(locationIndex);
    const SampleCache *cache = place ? place->sampleCache() : nullptr;
    const std::optional<WeatherSample> newest = cache ? cache->readByIndex(0) : std::nullopt;
    // No manager, no cache and no sample at index 0 all read as void.
    return newest ? newest->validation : SampleVoid;
}

std::optional<QDateTime> GraphSamples::scrolledDate(unsigned scroll) const
{
    for (int k = 0; k < 3; ++k) {
        // The first location in use decides alone: if it has no samples there is no date, even
        // when a later one has some.
        if (!isLocationInUse(k))
            continue;
        if (frozen) {
            const std::optional<QDateTime> &last = frozen->lastDate[size_t(k)];
            // Counts 15 minutes back per slot from the stored date, so a scroll of 4 is one hour
            // earlier.
            return last ? std::optional<QDateTime>(last->addSecs(-qint64(scroll) * 900))
                        : std::nullopt;
        }
        const NivoDataManager *place = manager(k);
        if (!place || place->getTIofLastSample() == 0)
            return std::nullopt;
        // The time the slot stands for, not a count back from now across clock changes.
        return place->getDateFromIndex(int(std::min<unsigned>(scroll, INT_MAX)));
    }
    return std::nullopt;
}
