/*
 * Compares each measured quantity with the place's last measured value and marks it Missing when
 * it moved faster than the settings allow. The dew point is then held against the temperature of
 * the same reading, using only what the first step left standing.
 */
#include "SpikeFilter.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "datastore/Reading.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double quarterHour = 900;
// Decoders round both to a tenth or a whole degree: so much above is still saturated air.
constexpr float dewpointRounding = 0.5f;

// Only the source changes; the number itself stays in the quantity.
void refuse(Reading::Quantity &quantity, const QString &entry)
{
    quantity.source = Reading::Source::Missing;
    logEntry(entry);
}
}   // namespace

void SpikeFilter::apply(Reading &reading, const Reading &last, double now)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    if (!settings->boolForKey(Keys::spikeFilterEnabled))
        return;
    struct Limit
    {
        // A pointer to member, so one loop can pick the same quantity out of both reading and
        // last.
        Reading::Quantity Reading::*quantity;
        float perQuarterHour;
        const char *name;
        const char *unit;
    };
    const Limit limits[] = {
        {&Reading::temperature, settings->floatForKey(Keys::spikeTemperatureChange), "temperature",
         "\u00b0C"},
        {&Reading::dewpoint, settings->floatForKey(Keys::spikeTemperatureChange), "dew point",
         "\u00b0C"},
        {&Reading::pressure, settings->floatForKey(Keys::spikePressureChange), "pressure", " hPa"},
        {&Reading::windspeed, settings->floatForKey(Keys::spikeWindspeedChange), "wind speed",
         " km/h"},
    };
    for (const Limit &limit : limits) {
        Reading::Quantity &value = reading.*limit.quantity;
        const Reading::Quantity &before = last.*limit.quantity;
        // There is nothing to compare without two measured values and a usable earlier time. A
        // limit of zero or less switches the check off for that quantity.
        if (!value.measured() || !before.measured() || before.at <= 0 || before.at > now ||
            !(limit.perQuarterHour > 0))
            continue;
        // The allowance grows with the gap but never falls below one quarter hour's worth. With a
        // limit of 5, a gap of 30 minutes allows 10, and one of 5 minutes still allows 5. A change
        // equal to the allowance passes.
        const double quarters = std::max(1.0, (now - before.at) / quarterHour);
        const double allowed = double(limit.perQuarterHour) * quarters;
        const double change = std::fabs(double(value.value) - double(before.value));
        if (change <= allowed)
            continue;
        refuse(value,
               NivoFormat::format(
                   L("Spike filter: the %@ went from %.1f%@ to %.1f%@ in %i minutes, "
                     "more than the weather can; not stored as measured."),
                   {QString::fromLatin1(limit.name), double(before.value),
                    QString::fromUtf8(limit.unit), double(value.value),
                    QString::fromUtf8(limit.unit), qint64(std::lround((now - before.at) / 60))}));
    }
    // Runs after the loop so that a refused temperature does not condemn a good dew point. At 10.0
    // degrees a dew point of 10.5 passes and 10.6 is refused.
    if (reading.temperature.measured() && reading.dewpoint.measured() &&
        reading.dewpoint.value > reading.temperature.value + dewpointRounding) {
        refuse(reading.dewpoint,
               NivoFormat::format(
                   L("Spike filter: a dew point of %.1f\u00b0C above a temperature "
                     "of %.1f\u00b0C is a humidity over 100 %%; not stored as "
                     "measured."),
                   {double(reading.dewpoint.value), double(reading.temperature.value)}));
    }
}
