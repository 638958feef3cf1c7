/*
 * Fills the empty 15-minute slots between the newest sample (cache index 0) and the nearest older
 * non-empty one with straight-line values. It first walks back through the cache to measure the
 * gap, then works out a per-slot step for eight quantities and collects the fills in a list. Only
 * after that does it write them to the month data and the cache and save, so the slot lookups all
 * see the cache as it was before the first write.
 */
#include "SampleInterpolator.h"

#include "NivoDataManager.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"

#include <QList>
#include <QVariantMap>
#include <array>

namespace {
// keys and valuesOf() share one order, so entry q of both must name the same quantity; index 6 has
// to stay the wind direction, which the interpolation loop treats apart.
constexpr int quantities = 8;
const char *const keys[quantities] = {
    "temperature_C", "dewpoint_C",    "wind_chill_C",          "rh",
    "pressure_mB",   "windspeed_kph", "winddirection_degrees", "precipitation_mm"};

std::array<float, quantities> valuesOf(const WeatherSample &s)
{
    return {s.temperature_C, s.dewpoint_C,    s.windchill_C,           s.rh,
            s.pressure_mB,   s.windspeed_kmh, s.winddirection_degrees, s.precipitation_mm};
}
}   // namespace

bool SampleInterpolator::interpolateSamples(NivoDataManager &manager)
{
    // k ends as the distance in slots from the newest sample to the older one; 1 means the slot
    // just before is not empty, so there is no gap.
    int k = 1;
    WeatherSample older = manager.getSampleByIndex(k);
    while (older.validation == SampleEmpty && k <= NivoDataManager::uncachedIndexLimit) {
        ++k;
        older = manager.getSampleByIndex(k);
    }
    if (k == 1)
        return false;
    // Void means the history ended before a sample turned up, Empty that the index limit was
    // reached; either way the line has no older end.
    if (older.validation == SampleVoid || older.validation == SampleEmpty) {
        NSLogVerbose(QStringLiteral("Interpolation hit VOID"));
        return false;
    }

    const std::array<float, quantities> newest = valuesOf(manager.getSampleByIndex(0));
    const std::array<float, quantities> oldest = valuesOf(older);
    std::array<float, quantities> step{};
    for (int q = 0; q < quantities; ++q)
        step[size_t(q)] = (newest[size_t(q)] - oldest[size_t(q)]) / float(k);

    struct Fill
    {
        QDateTime date;
        QVariantMap sample;
    };
    QList<Fill> fills;
    const double last = manager.getTIofLastSample();
    for (int j = 1; j < k; ++j) {
        // j counts forward from the older sample: with k = 4, j = 1 is 2700 s before the last
        // sample and takes oldest + 1 step, j = 3 is 900 s before it.
        const double time = last - double(k - j) * 900.0;
        const QDateTime date = NivoTime::toDateTime(time);
        // Only a slot of this gap: those are empty, everything else holds a sample.
        const int index = manager.cacheIndexOfDate(date);
        if (index < 1 || index >= k)
            continue;
        QVariantMap sample;
        sample.insert(QStringLiteral("validation"), qint64(SampleSynthesized));
        for (int q = 0; q < quantities; ++q) {
            float value = oldest[size_t(q)] + float(j) * step[size_t(q)];
            if (q == 6 && value > 360.0f)
                value -= 360.0f;
            sample.insert(QString::fromLatin1(keys[q]), double(value));
        }
        sample.insert(QStringLiteral("time_of_sample"), time);
        fills.append({date, sample});
    }
    if (fills.isEmpty())
        return false;

    const int location = manager.whichLocation() + 1;
    const int count = int(fills.size());
    LogManager::sharedInstance()->do_log_entry(NivoFormat::format(
        Localization::text(count == 1
                               ? QStringLiteral("Location %i:  Inserted %i interpolated sample to "
                                                "data set.")
                               : QStringLiteral("Location %i:  Inserted %i interpolated samples "
                                                "to data set.")),
        {location, count}));
    // Only the gap's slots change: they go into their months and into the cache as they are,
    // the rest of the history stays where it is.
    bool cached = true;
    for (const Fill &fill : fills) {
        manager.setSampleByDate(fill.date, fill.sample);
        // The replace call stands left of && so that it still runs for the later fills once one
        // has returned false.
        cached = manager.sampleCacheReplace(fill.date, fill.sample) && cached;
    }
    LogManager::sharedInstance()->do_log_entry(NivoFormat::format(
        Localization::text(QStringLiteral("Location %i:  Saving data set.")), {location}));
    manager.saveDataSet();
    if (cached)
        manager.loadCurrentMonthData(NivoTime::toDateTime(last));   // a gap in the month before
    else
        manager.sampleCacheInit(last);
    return true;
}
