/*
 * Builds the reading that leaves the program from a place's newest stored sample and the samples
 * cached behind it. The measured fields are copied straight across, while the two rain sums are
 * added up by walking back slot by slot through the sample cache.
 */
#include "PublishedReadings.h"
#include "base/NivoTime.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/ToolManagerDataLookup.h"

namespace {
constexpr int slotSeconds = 900;

// The readings' rain since a time, each reading standing for its slot's quarter hour.
double rainSince(NivoDataManager &manager, const WeatherSample &latest, const QDateTime &since)
{
    // A sample holds rain as an hourly rate, so a quarter of it fell in its slot: 2 mm/h adds 0.5
    // mm.
    double mm = latest.precipitation_mm * 0.25;
    const QDateTime time = NivoTime::toDateTime(latest.time_of_sample);
    for (int back = 1; back <= 96; ++back) {
        const QDateTime slot = time.addSecs(-qint64(back) * slotSeconds);
        if (slot < since)
            break;
        const std::optional<WeatherSample> sample = manager.sampleCacheRead(slot);
        // Gaps add nothing. A read that gives back the latest sample itself is skipped, because
        // its rain is already in the sum.
        if (sample && sample->validation == SampleReal &&
            sample->time_of_sample != latest.time_of_sample)
            mm += sample->precipitation_mm * 0.25;
    }
    return mm;
}
}   // namespace

PublishedReading PublishedReadings::latest(NivoDataManager &manager, int locationIndex)
{
    const WeatherSample &sample = manager.getLatestSample();
    const DecoderReading &received = ToolManagerDataLookup::sharedInstance()->get_latest_weather();
    PublishedReading reading;
    reading.place = locationIndex + 1;
    reading.placeName =
        SettingsStore::sharedInstance()->stringForKey(Keys::Location.ofIndex(locationIndex));
    reading.time = NivoTime::toDateTime(sample.time_of_sample);
    reading.temperature = sample.temperature_C;
    reading.dewpoint = sample.dewpoint_C;
    reading.windchill = sample.windchill_C;
    reading.humidity = sample.rh;
    reading.pressure = sample.pressure_mB;
    reading.windspeed = sample.windspeed_kmh;
    reading.winddirection = sample.winddirection_degrees;
    // Without rain data from the decoder the rain fields keep their defaults.
    if (received.precipitation_received) {
        reading.precipitation = sample.precipitation_mm;
        const QDateTime local = reading.time.toLocalTime();
        reading.rainToday = rainSince(manager, sample, QDateTime(local.date(), QTime(0, 0)));
        // The extra second shuts out the slot exactly a day back, leaving 96 slots with the
        // latest.
        reading.rainLastDay = rainSince(manager, sample, reading.time.addSecs(-86400 + 1));
    }
    reading.conditions = sample.conditionsString();
    return reading;
}
