/*
 * Walks steps 0 to 8, three decoders for each of three locations, without blocking the event loop
 * while a decoder works. update_weather() opens a cycle, get_weather() launches a decoder or moves
 * on, and weather_is_ready() resumes when the hand-over timer fires. The answer becomes a reading
 * that is range-checked, spike-filtered, completed and stored before get_next_weather() goes to
 * the next location or closes the cycle. The reading, the current store and the step fields are
 * shared by all these stages, so one cycle must end before another begins.
 */
#include "WeatherFetchCycle.h"
#include "SpikeFilter.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"
#include "base/OMMiscLib.h"
#include "base/ProgramTimer.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "datastore/Reading.h"
#include "datastore/WeatherAlgorithms.h"
#include "imagery/NivoImagery.h"
#include "notify/MailManager.h"
#include "notify/SpeechManager.h"
#include "presentation/CompassWords.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"
#include "sources/ToolManagerDataLookup.h"

#include <algorithm>

namespace {
qint64 wholeNumber(float value)
{
    return qint64(OMMiscLib::OMroundf(value));
}
}   // namespace

WeatherFetchCycle::WeatherFetchCycle(FetchCycleHost owner, QObject *parent)
    : QObject(parent), host(std::move(owner)), handOver(new ProgramTimer(0.1, false, this))
{
    connect(handOver, &ProgramTimer::fired, this, &WeatherFetchCycle::weather_is_ready);
}

QString WeatherFetchCycle::settingForLocation(const Keys::PlaceKeys<StringKey> &family) const
{
    // The lookup depends on current_location, so get_weather() sets that before it asks for a
    // decoder's name or address.
    return SettingsStore::sharedInstance()->stringForKey(family.ofIndex(current_location));
}

QString WeatherFetchCycle::decoderKey(int decoder) const
{
    static constexpr Keys::PlaceKeys<StringKey> families[] = {
        Keys::LocationDecoderName, Keys::LocationDecoderName2, Keys::LocationDecoderName3};
    // The clamp keeps the index inside the three families: advanceToNextDecoder() can leave
    // current_decoder at 3, which would be read here as 2.
    return settingForLocation(families[std::clamp(decoder, 0, 2)]);
}

QString WeatherFetchCycle::addressKey(int decoder) const
{
    static constexpr Keys::PlaceKeys<StringKey> families[] = {Keys::LocationURL, Keys::LocationURL2,
                                                              Keys::LocationURL3};
    return settingForLocation(families[std::clamp(decoder, 0, 2)]);
}

bool WeatherFetchCycle::update_weather()
{
    if (fetching_weather)
        return false;
    // Set before the host is called, so a request made from beforeCycle() is already refused. The
    // flag stays up between event loop turns until the last location is done.
    fetching_weather = true;
    host.beforeCycle();
    get_weather(0);
    return true;
}

void WeatherFetchCycle::get_weather(int step)
{
    if (step == 0) {
        current_fetch_step = 0;
        current_decoder = 0;
    }
    current_fetch_step = step;
    // Step 5, for example, is location 5 / 3 = 1 with decoder 5 % 3 = 2, its second backup.
    current_location = step / 3;
    current_decoder = step % 3;
    Q_EMIT stepStarted(step);

    // The web cam's picture at every step of its place, backups included.
    SettingsStore *settings = SettingsStore::sharedInstance();
    if (settings->boolForKey(Keys::webPageMasterSwitch) &&
        settings->boolForKey(Keys::webCamEnabled) &&
        settings->integerForKey(Keys::webCamLocationMenu) == current_location &&
        !settings->boolForKey(Keys::remoteWebCam))
        host.grabWebCamFrame();

    // A place not in use is left with all its decoders at once, not one step at a time.
    if (!host.isInUse(current_location)) {
        get_next_weather();
        return;
    }
    // Kept for the whole step: the later stages use this pointer without testing it, and rely on
    // the null check that follows.
    Nivocurrent_DataManager = host.store(current_location);
    if (!Nivocurrent_DataManager) {   // not loaded (start-up has not reached it)
        get_next_weather();
        return;
    }
    const QString locationName = host.locationName(current_location);
    const QString address = addressKey(current_decoder);
    fetching_decoder_name = decoderKey(current_decoder);
    // An empty name means that no decoder is configured in this position.
    if (fetching_decoder_name.isEmpty()) {
        tryBackupDecoder();
        return;
    }
    reading = Reading();
    reading.location = current_location;
    logEntry(NivoFormat::format(L("---Fetching weather data for %@ using %@---"),
                                {locationName, fetching_decoder_name}));
    host.showStatus(NivoFormat::format(L("Fetching data for %@"), {locationName}));

    // A decoder that is not installed gives no result: go on without it.
    if (NivoToolManager::sharedInstance()->getToolPath(fetching_decoder_name).isEmpty()) {
        logEntry(NivoFormat::format(L("The decoder \"%@\" is not installed; going on without it."),
                                    {fetching_decoder_name}));
        tryBackupDecoder();
        return;
    }
    // Raised before the fetch starts, because weather_is_ready() ignores any hand-over that comes
    // while no answer is awaited.
    waitingForDecoder = true;
    ToolManagerDataLookup::sharedInstance()->fetchWeather(address, fetching_decoder_name);
}

// Moves the decoder and step counters together and passes over a first backup without a name. From
// step 3 (location 1, decoder 0) with only the second backup configured, it stops at step 5,
// decoder 2, and returns true. The counters have moved even when the result is false;
// get_next_weather() is not disturbed by that, since it works out its step from the location
// alone.
bool WeatherFetchCycle::advanceToNextDecoder()
{
    ++current_decoder;
    ++current_fetch_step;
    if (current_decoder == 1) {
        if (!decoderKey(1).isEmpty())
            return true;
        ++current_decoder;
        ++current_fetch_step;
    }
    return current_decoder == 2 && !decoderKey(2).isEmpty();
}

// Calls get_weather(), which may come back here at once for a decoder that is not installed. The
// step rises each time and the cycle ends after step 8, so this nesting is bounded.
void WeatherFetchCycle::tryBackupDecoder()
{
    if (advanceToNextDecoder())
        get_weather(current_fetch_step);
    else   // no decoder is left for this location: the cycle goes on with the next one
        get_next_weather();
}

void WeatherFetchCycle::takeDecoderReading()
{
    using Source = Reading::Source;
    const DecoderReading &r = ToolManagerDataLookup::sharedInstance()->get_latest_weather();
    // A value that was not received is replaced by 0 as well as marked Missing, so whatever number
    // the decoder's result holds in that field goes no further.
    const auto received = [](float value, bool got) {
        return Reading::Quantity{got ? value : 0.0f, got ? Source::Received : Source::Missing};
    };
    reading = Reading();
    reading.location = current_location;
    reading.temperature = received(r.temperature, r.temperature_received);
    reading.dewpoint = received(r.dewpoint, r.dewpoint_received);
    reading.pressure = received(r.pressure, r.pressure_received);
    reading.precipitation = received(r.precipitation, r.precipitation_received);
    reading.windspeed = received(r.windspeed, r.windspeed_received);
    reading.winddirection = received(r.winddirection, r.winddirection_received);
    reading.conditions = r.conditions;
}

void WeatherFetchCycle::weather_is_ready()
{
    // Several hand-over timers can be due together. The first one to fire takes the answer and
    // lowers the flag; the others leave here without storing the reading again.
    if (!waitingForDecoder)
        return;
    waitingForDecoder = false;
    takeDecoderReading();
    // The text goes to the host now, and process_weather() reads it back from there for the stored
    // reading.
    host.setConditions(current_location, reading.conditions);
    NivoImagery::sharedInstance()->fetchImageryForLocation(current_location);
    // The range checks come before the spike filter, so a value out of range is already Missing
    // when the filter gets the reading.
    fixUpData();
    const double now =
        NivoTime::fromDateTime(TimeBaseManager::sharedInstance()->getCurrentTimeAsDate());
    SpikeFilter::apply(reading, Nivocurrent_DataManager->lastMeasured(), now);

    // A wind speed that did not arrive (or was implausible) is stored as a calm, so it keeps
    // the last direction as a measured calm does.
    if (!reading.windspeed.measured() || reading.windspeed.value < 0.1f)
        reading.winddirection = {
            Nivocurrent_DataManager->value(SelectorWinddirection, previousSlotIndex()),
            Reading::Source::CarriedOver};

    // One measured value among these four is enough to keep the reading; precipitation and wind
    // direction do not count. With none, a backup is tried, and without a backup the reading goes
    // on to process_weather() as it is. advanceToNextDecoder() must stay last in the condition,
    // because it changes the counters and may only run when the other tests have passed.
    if (!reading.temperature.measured() && !reading.dewpoint.measured() &&
        !reading.pressure.measured() && !reading.windspeed.measured() && current_decoder != 2 &&
        advanceToNextDecoder()) {
        logEntry(L("BackupDecode"));
        get_weather(current_fetch_step);
        return;
    }
    process_weather();
    host.redraw();
    get_next_weather();
}

int WeatherFetchCycle::previousSlotIndex() const
{
    // Index 0 is the newest stored reading: the previous slot's, unless this slot already has
    // one (a second update within the quarter hour).
    const double stored = Nivocurrent_DataManager->getSampleByIndex(0).time_of_sample;
    if (stored <= 0)
        return 1;
    const QDateTime storedAt = NivoTime::toDateTime(stored);
    const QDateTime now = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    // Slots are quarter hours counted from the full hour. A sample stored at 10:16 shares slot 1
    // with 10:29 (16 / 15 = 29 / 15 = 1), so the previous slot is at index 1; at 10:31 the slot is
    // 2 and the sample itself, at index 0, is the previous one.
    const bool sameSlot = storedAt.date() == now.date() &&
                          storedAt.time().hour() == now.time().hour() &&
                          storedAt.time().minute() / 15 == now.time().minute() / 15;
    return sameSlot ? 1 : 0;
}

void WeatherFetchCycle::carryOverLastMeasured()
{
    // The member pointers let one loop serve all three quantities. Wind speed is not among them,
    // because a missing one is stored as a calm and not carried over.
    struct Fill
    {
        Reading::Quantity Reading::*quantity;
        const char *carried;
        const char *missing;
    };
    static constexpr Fill fills[] = {
        {&Reading::temperature, "Error: Didn't get temperature, using the last one measured.",
         "Error: Didn't get temperature, and none was measured lately; stored as not received."},
        {&Reading::dewpoint, "Error: Didn't get dew point, using the last one measured.",
         "Error: Didn't get dew point, and none was measured lately; stored as not received."},
        {&Reading::pressure, "Error: Didn't get pressure, using the last one measured.",
         "Error: Didn't get pressure, and none was measured lately; stored as not received."},
    };
    const Reading &last = Nivocurrent_DataManager->lastMeasured();
    for (const Fill &fill : fills) {
        Reading::Quantity &quantity = reading.*fill.quantity;
        if (quantity.measured())
            continue;
        const Reading::Quantity &known = last.*fill.quantity;
        if (known.measured()) {
            // The time of the original measurement goes along with the value, so a carried value
            // does not pass for a new one.
            quantity = {known.value, Reading::Source::CarriedOver, known.at};
            logError(L(fill.carried));
        } else {
            quantity = {0.0f, Reading::Source::Missing};
            logError(L(fill.missing));
        }
    }
}

// Runs after the gaps have been filled, since it works from the temperature and dew point the
// reading then holds. The formula for windchill is used only with a measured wind speed. Humidity
// needs both temperature and dew point and is capped, so a formula result of 103 is stored as 100.
void WeatherFetchCycle::computeDerived()
{
    using Source = Reading::Source;
    WeatherAlgorithms *algorithms = WeatherAlgorithms::sharedInstance();
    const Reading::Quantity &t = reading.temperature;
    const Reading::Quantity &d = reading.dewpoint;
    if (t.known() && reading.windspeed.measured())
        reading.windchill = {algorithms->calcWindChillInC(t.value, reading.windspeed.value),
                             Source::Computed};
    else if (t.known())   // no wind to speak of: the air's own temperature
        reading.windchill = {t.value, Source::Computed};
    else
        reading.windchill = {0.0f, Source::Missing};
    checkWindchill();
    reading.rh = t.known() && d.known()
                     ? Reading::Quantity{std::min(algorithms->calcRHInC(t.value, d.value), 100.0f),
                                         Source::Computed}
                     : Reading::Quantity{0.0f, Source::Missing};
}

void WeatherFetchCycle::process_weather()
{
    NivoDataManager *dm = Nivocurrent_DataManager;
    // A wind speed that did not come is stored as a calm, and says it was not measured.
    if (!reading.windspeed.measured())
        reading.windspeed = {0.0f, Reading::Source::Missing};
    reading.conditions = host.conditions(current_location);
    // Decided before carryOverLastMeasured() changes the sources, and kept in a variable because
    // the record check, the summary and the signal's kind all depend on it further down.
    const bool full = reading.temperature.measured() && reading.dewpoint.measured() &&
                      reading.pressure.measured();

    // The return at the end of this branch skips the alert check, the summary and the speech; the
    // slot is reported by the error lines and readingStored alone.
    if (!reading.isReal()) {
        dm->insert_synth_data(true);
        logError(L("Error: Didn't get pressure, dewpoint, temperature, windspeed or direction."));
        logError(L("Couldn't fetch data from server. Data not valid."));
        Q_EMIT readingStored(current_location, ReadingKind::Synthesized);
        return;
    }
    if (!full)
        carryOverLastMeasured();
    computeDerived();
    if (full) {
        // Precipitation is optional in a full reading. The -1 cannot be mistaken for a measured
        // amount, since fixUpData() rejects values below 0, whereas 0 would look like a dry hour.
        Q_EMIT fullReadingChecked(
            reading.temperature.value, reading.dewpoint.value, reading.windchill.value,
            reading.pressure.value, reading.windspeed.value,
            reading.precipitation.measured() ? reading.precipitation.value : -1.0f,
            current_location);
    }
    // The insert has to come before logSummary(), which takes most of its numbers from the store's
    // current values and not from the reading.
    dm->insert(reading);
    // The ice alert only hears a temperature that was measured, never a last known one.
    host.checkAlerts(reading);
    if (full) {
        // Units 0 select "data1", which prints the direction as a number; other units select
        // "data3", which prints it in words. Without a store for location 0 the units count as 0,
        // so "data3" is never chosen then and logSummary() can use that store without a test.
        const int directionUnits =
            host.store(0) ? host.store(0)->get_units(SelectorWinddirection) : 0;
        logSummary(directionUnits == 0 ? "data1" : "data3");
    } else {
        logSummary("data2");
    }
    Q_EMIT readingStored(current_location, full ? ReadingKind::Full : ReadingKind::Partial);
    SpeechManager::sharedInstance()->speak_weather(current_location);
}

bool WeatherFetchCycle::fixUpData()
{
    // One row is one bound of one quantity. The bounds themselves are allowed: a wind speed of 350
    // stays, 350.5 is dropped. When one row has made a quantity Missing, the measured() test skips
    // its other row, so a value is logged once at most.
    struct Check
    {
        Reading::Quantity Reading::*quantity;
        bool above;
        float bound;
        const char *message;
    };
    static constexpr Check checks[] = {
        {&Reading::windspeed, true, 350,
         "Received wind speed greater than 350km/h, setting to default value"},
        {&Reading::windspeed, false, 0,
         "Received wind speed less than 0km/h, setting to default value"},
        {&Reading::winddirection, true, 360,
         "Received wind direction greater than 360\u00b0, setting to default value"},
        {&Reading::winddirection, false, 0,
         "Received wind direction less than 0\u00b0, setting to default value"},
        {&Reading::precipitation, true, 500,
         "Received precipitation greater than 500 mm per hour, setting to default value"},
        {&Reading::precipitation, false, 0,
         "Received precipitation less than 0 mm, setting to default value"},
        {&Reading::pressure, false, 600,
         "Received pressure less than 600 mBar, setting to default value"},
        {&Reading::pressure, true, 2000,
         "Received pressure greater than 2000 mBar, setting to default value"},
        {&Reading::dewpoint, true, 100,
         "Received dew point greater than 100\u00b0C, setting to default value"},
        {&Reading::dewpoint, false, -100,
         "Received dew point less than -100\u00b0C, setting to default value"},
        {&Reading::temperature, true, 100,
         "Received temperature greater than 100\u00b0C, setting to default value"},
        {&Reading::temperature, false, -100,
         "Received temperature less than -100\u00b0C, setting to default value"},
    };
    for (const Check &check : checks) {
        Reading::Quantity &quantity = reading.*check.quantity;
        if (!quantity.measured())
            continue;
        if (check.above ? quantity.value > check.bound : quantity.value < check.bound) {
            // Not stored as if measured: the value goes the way of one that never arrived.
            quantity = {0.0f, Reading::Source::Missing};
            logEntry(L(check.message));
        }
    }
    // What is still Received after the table has passed and becomes Checked; Missing quantities
    // keep their source.
    for (const Reading::Measured &kind : Reading::measuredKinds()) {
        Reading::Quantity &quantity = reading.*kind.quantity;
        if (quantity.source == Reading::Source::Received)
            quantity.source = Reading::Source::Checked;
    }
    return true;
}

void WeatherFetchCycle::checkWindchill()
{
    // Outside its range the formula no longer means anything; the air temperature is the
    // nearest measured value.
    const char *message = nullptr;
    if (reading.windchill.value > 100)
        message = "Received windchill greater than 100\u00b0C, setting to default value";
    else if (reading.windchill.value < -100)
        message = "Received windchill less than -100\u00b0C, setting to default value";
    if (!message)
        return;
    // Only the value is replaced, and the source stays as computeDerived() set it. A missing
    // windchill holds 0, which is within the range, so it does not get this far.
    reading.windchill.value = reading.temperature.value;
    logEntry(L(message));
}

// Builds the argument list to fit the text found under formatKey, so the order and number here
// must change together with that text. "data1" and "data3" take 12 arguments; "data2" takes 10, as
// it leaves out the windchill and its unit. The direction comes from the reading itself, the other
// numbers from the store.
void WeatherFetchCycle::logSummary(const char *formatKey)
{
    NivoDataManager *dm = Nivocurrent_DataManager;
    const QString conditions = host.conditions(current_location);
    const QString key = QString::fromLatin1(formatKey);
    QVariantList arguments{
        wholeNumber(dm->current(SelectorTemperature)), host.unitsLabel(SelectorTemperature),
        wholeNumber(dm->current(SelectorDewpoint)), host.unitsLabel(SelectorDewpoint)};
    if (key != QLatin1String("data2")) {
        arguments << wholeNumber(dm->current(SelectorWindchill))
                  << host.unitsLabel(SelectorWindchill);
    }
    arguments << wholeNumber(dm->current(SelectorPressure)) << host.unitsLabel(SelectorPressure)
              << wholeNumber(dm->current(SelectorWindspeed)) << host.unitsLabel(SelectorWindspeed);
    if (key == QLatin1String("data3")) {
        NivoDataManager *first = host.store(0);
        arguments << CompassWords::fullyExpanded(reading.winddirection.value,
                                                 first->get_units(SelectorWinddirection));
    } else {
        arguments << double(reading.winddirection.value);
    }
    arguments << conditions;
    logEntry(NivoFormat::format(Localization::text(key), arguments));
}

void WeatherFetchCycle::get_next_weather()
{
    // Goes to the first decoder of the next location, whichever decoder was reached: location 0
    // gives step 3, location 1 gives 6, and location 2 gives 9, which is past the last step and
    // ends the cycle.
    current_fetch_step = (current_location + 1) * 3;
    if (current_fetch_step <= 8) {
        get_weather(current_fetch_step);
        return;
    }
    MailManager::sharedInstance()->check_email_test();
    // Lowered before cycleFinished is emitted, so a receiver that asks for a new cycle directly is
    // not refused.
    fetching_weather = false;
    ++check_count;
    Q_EMIT cycleFinished(check_count);
}
