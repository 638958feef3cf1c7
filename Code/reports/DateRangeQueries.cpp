/*
 * Turns a query over a range of sample indices into one sentence. queryForDates makes indices of
 * dates; answer passes the query to handleQuery, which dispatches on its type to a search, an
 * average or a total, and hands the reply to convertReplyToString for the wording. Indices grow
 * with age, so the newer end of a range is the smaller number, and four indices make an hour. The
 * finders return how many measured samples they met, and that count, not the value, decides
 * whether the sentence gives a figure. The object keeps the manager lookup and no query state
 * between calls.
 */
#include "DateRangeQueries.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "datastore/NivoUnits.h"
#include "datastore/SampleCache.h"
#include "datastore/SampleValues.h"
#include "datastore/UnitLabels.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {
// The quantities a highest or lowest is asked of.
bool isQueried(int selector)
{
    switch (selector) {
    case SelectorTemperature:
    case SelectorDewpoint:
    case SelectorWindchill:
    case SelectorPressure:
    case SelectorWindspeed:
    case SelectorPrecipitation:
        return true;
    default:
        return false;
    }
}
}   // namespace

// The lookup is kept rather than the managers it yields: it is asked again in each calculation, so
// a manager replaced in the meantime is picked up.
DateRangeQueries::DateRangeQueries(DataManagerLookup lookup) : managers(std::move(lookup)) {}

int DateRangeQueries::selectorOfMenuItem(int item)
{
    // The position in the menu is not the selector's value. Wind chill has no item here, although
    // the finders accept its selector.
    switch (item) {
    case 0:
        return SelectorTemperature;
    case 1:
        return SelectorDewpoint;
    case 2:
        return SelectorPressure;
    case 3:
        return SelectorWindspeed;
    case 4:
        return SelectorPrecipitation;
    default:
        return item + 1;
    }
}

StatsQuery DateRangeQueries::queryForDates(int type, int selector, int location,
                                           const QDateTime &from, const QDateTime &to) const
{
    StatsQuery query;
    query.type = type;
    query.selector = selector;
    query.location = location;
    // The earlier date has the larger index, so "from" fills older_index and "to" fills
    // newer_index. Without a manager both indices stay as StatsQuery sets them.
    if (NivoDataManager *manager = managers(location)) {
        query.older_index = manager->getIndexFromdate(from);
        query.newer_index = manager->getIndexFromdate(to);
    }
    return query;
}

QString DateRangeQueries::answer(const StatsQuery &query)
{
    return convertReplyToString(handleQuery(query));
}

StatsQueryReply DateRangeQueries::handleQuery(const StatsQuery &query)
{
    StatsQueryReply reply;
    reply.query = query;
    switch (query.type) {
    case StatsQuery::Highest:
    case StatsQuery::Lowest:
        reply.samples = findHighestOrLowestInDateRange(
            &reply.value, &reply.index, query.location, query.selector,
            query.type == StatsQuery::Highest, query.newer_index, query.older_index);
        break;
    case StatsQuery::Average:
        reply.samples = findAverageInDateRange(&reply.value, query.location, query.selector,
                                               query.newer_index, query.older_index);
        break;
    case StatsQuery::Total:
        reply.samples = findTotalInDateRange(&reply.value, query.location, query.selector,
                                             query.newer_index, query.older_index);
        break;
    // An unknown type returns before valid is set. convertReplyToString checks the type again for
    // itself and gives an empty string.
    default:
        logError(QStringLiteral("Error in StatsManager:handleQuery - hit default"));
        return reply;
    }
    // Says that the type was known and a finder ran, not that anything was measured; that is read
    // from reply.samples.
    reply.valid = 1;
    return reply;
}

int DateRangeQueries::findHighestOrLowestInDateRange(float *value, int *index, int location,
                                                     int selector, bool highest, int newer,
                                                     int older)
{
    // Start values outside the expected readings, so that the first measured sample replaces them.
    // If none is found they remain in best and are still converted and returned, which is why a
    // caller must look at the sample count before using the value or the index.
    float best = highest ? -10000.0f : 10000.0f;
    int found = 0;
    int samples = 0;
    NivoDataManager *manager = managers(location);
    if (manager) {
        // The range is cut at the oldest sample held. The arithmetic is 64-bit so that stepping
        // past a very large index cannot overflow.
        const qint64 last = std::min<qint64>(older, manager->getOldestIndex());
        qint64 i = newer;
        const bool queried = isQueried(selector);
        const std::optional<SampleCache::Field> column =
            SampleValues::cacheField(DataSelector(selector));
        // The cache is used when the selector has a column in it and the range is not empty or
        // negative. Otherwise i stays at newer and the sample loop further down does the whole
        // range.
        if (const SampleCache *cache = manager->sampleCache();
            cache && queried && column && newer >= 0 && newer <= last) {
            // The cached months first, a column at a time, newest index first as below.
            bool contiguous = true;
            cache->visitMonthsNewestFirst(
                1u << *column,
                [&](const SampleCache::DecodedMonth &month) {
                    // Clips the month to what is still wanted. If i is 100, last is 3200 and a
                    // month of 2976 slots has newestIndex 100, low is 100 and high is 3075; i then
                    // becomes 3076, where the next older month has to begin.
                    const int low = std::max<int>(month.newestIndex, int(i));
                    const int high =
                        int(std::min<qint64>(month.newestIndex + month.count - 1, last));
                    // Skips months wholly outside the range, and everything after a gap has been
                    // met.
                    if (!contiguous || high < low)
                        return;
                    // The month begins later than the next index needed, so samples in between are
                    // not in the cached months. Going on would skip them or count later ones
                    // twice; instead i stays put and the sample loop takes over from there.
                    if (low != i) {
                        contiguous = false;
                        return;
                    }
                    const float *values = month.numbers[size_t(*column)].data();
                    const int top = month.newestIndex + month.count - 1;
                    for (int at = low; at <= high; ++at) {
                        // Slots run forward in time while indices run back, so the two are
                        // mirrored: with top 3075, index 100 is slot 2975 and index 3075 is slot
                        // 0.
                        const int slot = top - at;
                        if (month.validation[size_t(slot)] != SampleReal)
                            continue;
                        ++samples;
                        if (highest ? values[slot] > best : values[slot] < best) {
                            best = values[slot];
                            found = at;
                        }
                    }
                    // Moves on even when no slot of the month was measured, since its indices have
                    // been dealt with.
                    i = high + 1;
                },
                int(newer), int(last));
        }
        // Carries on from the first index the cache did not cover: the whole range without a
        // cache, nothing if the cached months reached last. best, found and samples continue
        // across the two loops.
        for (; i <= last; ++i) {
            const WeatherSample sample = manager->getSampleByIndex(int(i));
            if (sample.validation != SampleReal)
                continue;
            // For a selector that is not queried no sample is counted, so the reply reads as
            // nothing measured.
            if (!queried)
                continue;
            const float field = SampleValues::metric(sample, DataSelector(selector));
            ++samples;
            // Strictly: among equal values the newest (smallest index) stays.
            if (highest ? field > best : field < best) {
                best = field;
                found = int(i);
            }
        }
        // Converted once after the search, so both loops compare metric values.
        best = manager->convert(best, DataSelector(selector));
    }
    *value = best;
    *index = found;
    return samples;
}

// Counts over the window of whole hours starting at newer, four indices to the hour: newer 10 and
// 2 hours cover 10 to 17. Zero or negative hours give 0. The end is computed in 64 bits so that a
// large hour count does not overflow.
int DateRangeQueries::measuredSamples(NivoDataManager &manager, int hours, int newer) const
{
    int samples = 0;
    for (qint64 i = newer; i < qint64(newer) + 4LL * hours; ++i) {
        if (manager.isEntryValid(int(i)) == SampleReal)
            ++samples;
    }
    return samples;
}

int DateRangeQueries::findAverageInDateRange(float *value, int location, int selector, int newer,
                                             int older)
{
    NivoDataManager *manager = managers(location);
    if (!manager)
        return 0;
    // Quarter hours left over are dropped: indices 3 to 14 give 11 / 4 = 2 hours, so the samples
    // counted are 3 to 10.
    const int hours = hoursOfRange(newer, older);
    const PeriodAverages averages = manager->getAverageOverPeriodInHours(hours, newer, false);
    switch (selector) {
    case SelectorTemperature:
        *value = averages.temperature;
        break;
    case SelectorDewpoint:
        *value = averages.dewpoint;
        break;
    case SelectorWindchill:
        *value = averages.windchill;
        break;
    case SelectorPressure:
        *value = averages.pressure;
        break;
    case SelectorWindspeed:
        *value = averages.windspeed;
        break;
    case SelectorPrecipitation:
        *value = averages.precipitation;
        break;
    default:
        logError(QStringLiteral("Error in StatsManager:findAverage - hit default"));
        return 0;
    }
    // Counted over the same hours as the average, whatever the selector, so that an average of
    // nothing is told apart from a real zero.
    return measuredSamples(*manager, hours, newer);
}

int DateRangeQueries::findTotalInDateRange(float *value, int location, int selector, int newer,
                                           int older)
{
    NivoDataManager *manager = managers(location);
    if (!manager)
        return 0;
    // Precipitation is the one quantity summed here; any other selector is logged and returns 0
    // samples, leaving *value untouched.
    if (selector != SelectorPrecipitation) {
        logError(QStringLiteral("Error in StatsManager:findTotalInDateRange - hit default"));
        return 0;
    }
    const int hours = hoursOfRange(newer, older);
    *value = manager->getTotalPrecipitationOverPeriod(hours, newer, false);
    return measuredSamples(*manager, hours, newer);
}

QString DateRangeQueries::convertReplyToString(const StatsQueryReply &reply) const
{
    const StatsQuery &query = reply.query;
    QString location;
    if (query.location >= 0 && query.location <= 2)
        location =
            SettingsStore::sharedInstance()->stringForKey(Keys::Location.ofIndex(query.location));
    else
        logEntry(
            QStringLiteral("Error in StatsManager:convertReplyToString location - hit default"));

    // The units are the person's, the same for every location.
    NivoUnits units;
    units.set_units();
    const DataSelector selector = DataSelector(query.selector);
    QString item;
    QString label;
    switch (selector) {
    case SelectorTemperature:
        item = L("temperature");
        break;
    case SelectorDewpoint:
        item = L("dew point");
        break;
    case SelectorPressure:
        item = L("pressure");
        break;
    case SelectorWindspeed:
        item = L("wind speed");
        break;
    case SelectorPrecipitation:
        item = L("precipitation");
        break;
    default:
        logEntry(
            QStringLiteral("Error in StatsManager:convertReplyToString data_sel - hit default"));
        break;
    }
    // An unknown selector has no item name, so it gets no unit label either.
    if (!item.isEmpty())
        label = UnitLabels::getUnitsString(selector, units.get_units(selector));

    const QVariant value = double(reply.value);
    // The type is checked before the sample count, so an unknown type gives an empty string and
    // not the sentence about nothing measured.
    switch (query.type) {
    case StatsQuery::Highest:
    case StatsQuery::Lowest:
    case StatsQuery::Average:
    case StatsQuery::Total:
        break;
    default:
        logEntry(
            QStringLiteral("Error in StatsManager:convertReplyToString query_type - hit default"));
        return {};
    }
    // Nothing measured: the start values of the search and an empty mean are no answer.
    if (reply.samples <= 0)
        return NivoFormat::format(L("No %@ was measured for %@ over the above date range."),
                                  {item, location});
    switch (query.type) {
    case StatsQuery::Highest:
    case StatsQuery::Lowest: {
        NivoDataManager *manager = managers(query.location);
        // The finder's index is turned into a date by the same location's manager; without one the
        // date is left empty.
        const QString date = manager ? manager->getDateAtIndexAsString(reply.index) : QString();
        const char *format =
            query.type == StatsQuery::Highest
                ? "The highest %@ recorded for %@ over the above date range is %.1f %@ on %@."
                : "The lowest %@ recorded for %@ over the above date range is %.1f %@ on %@.";
        return NivoFormat::format(L(format), {item, location, value, label, date});
    }
    case StatsQuery::Average:
        return NivoFormat::format(L("The average %@ for %@ over the above date range is %.1f %@."),
                                  {item, location, value, label});
    // Total is the one type left, as the switch above has returned for unknown ones. It shows two
    // decimals where the others show one.
    default:
        return NivoFormat::format(
            L("The total %@ recorded for %@ over the above date range is %.2f %@."),
            {item, location, value,
             UnitLabels::getUnitsStringAbs(SelectorPrecipitation,
                                           units.get_units(SelectorPrecipitation))});
    }
}
