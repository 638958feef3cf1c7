#include "WeatherFetchCycle.h"
#include "NivoController.h"
#include "alerts/NivoAlerts.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"
#include "base/OMMiscLib.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "datastore/Reading.h"
#include "datastore/WeatherAlgorithms.h"
#include "imagery/NivoImagery.h"
#include "notify/MailManager.h"
#include "notify/SpeechManager.h"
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

WeatherFetchCycle::WeatherFetchCycle(NivoController *owner, QObject *parent)
    : QObject(parent), controller(owner)
{}

QString WeatherFetchCycle::settingForLocation(const Keys::PlaceKeys<StringKey> &family) const
{
    return SettingsStore::sharedInstance()->stringForKey(family.ofIndex(current_location));
}

QString WeatherFetchCycle::decoderKey(int decoder) const
{
    static constexpr Keys::PlaceKeys<StringKey> families[] = {
        Keys::LocationDecoderName, Keys::LocationDecoderName2, Keys::LocationDecoderName3};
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
    fetching_weather = true;
    controller->firstUpdateDuties();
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
    current_location = step / 3;
    current_decoder = step % 3;
    Q_EMIT stepStarted(step);

    // The web cam's picture at every step of its place, backups included.
    SettingsStore *settings = SettingsStore::sharedInstance();
    if (settings->boolForKey(Keys::webPageMasterSwitch) &&
        settings->boolForKey(Keys::webCamEnabled) &&
        settings->integerForKey(Keys::webCamLocationMenu) == current_location &&
        !settings->boolForKey(Keys::remoteWebCam))
        controller->getWebVideoFrame();

    if (!controller->isLocationInUse(current_location)) {
        get_next_weather();
        return;
    }
    Nivocurrent_DataManager = controller->get_Nivodatamanager(current_location);
    if (!Nivocurrent_DataManager) {   // not loaded (start-up has not reached it)
        get_next_weather();
        return;
    }
    const QString locationName = controller->getLocationString(current_location);
    const QString address = addressKey(current_decoder);
    fetching_decoder_name = decoderKey(current_decoder);
    if (fetching_decoder_name.isEmpty()) {
        tryBackupDecoder();
        return;
    }
    got_temperature = got_dewpoint = got_pressure = got_windspeed = got_precipitation = false;
    logEntry(NivoFormat::format(L("---Fetching weather data for %@ using %@---"),
                                {locationName, fetching_decoder_name}));
    controller->setStatusBarText(NivoFormat::format(L("Fetching data for %@"), {locationName}));

    // A decoder that is not installed gives no result: go on without it.
    if (NivoToolManager::sharedInstance()->getToolPath(fetching_decoder_name).isEmpty()) {
        logEntry(NivoFormat::format(L("The decoder \"%@\" is not installed; going on without it."),
                                    {fetching_decoder_name}));
        tryBackupDecoder();
        return;
    }
    waitingForDecoder = true;
    ToolManagerDataLookup::sharedInstance()->fetchWeather(address, fetching_decoder_name);
}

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

void WeatherFetchCycle::tryBackupDecoder()
{
    if (advanceToNextDecoder())
        get_weather(current_fetch_step);
    else   // no decoder is left for this location: the cycle goes on with the next one
        get_next_weather();
}

void WeatherFetchCycle::weather_is_ready()
{
    if (!waitingForDecoder)
        return;
    waitingForDecoder = false;
    const DecoderReading &r = ToolManagerDataLookup::sharedInstance()->get_latest_weather();
    current_temperature = r.temperature;
    current_dewpoint = r.dewpoint;
    current_pressure = r.pressure;
    current_precipitation = r.precipitation;
    current_windspeed = r.windspeed;
    current_winddirection = r.winddirection;
    got_temperature = r.temperature_received;
    got_dewpoint = r.dewpoint_received;
    got_pressure = r.pressure_received;
    got_precipitation = r.precipitation_received;
    got_windspeed = r.windspeed_received;
    controller->set_current_conditions_str(r.conditions);
    NivoImagery::sharedInstance()->fetchImageryForLocation(current_location);
    fixUpData();

    // A wind speed that did not arrive (or was implausible) is stored as a calm, so it keeps
    // the last direction as a measured calm does.
    if (!got_windspeed || current_windspeed < 0.1f)
        current_winddirection =
            Nivocurrent_DataManager->getWinddirectionAtIndex(previousSlotIndex());

    WeatherAlgorithms *algorithms = WeatherAlgorithms::sharedInstance();
    current_windchill = got_temperature && got_windspeed
                            ? algorithms->calcWindChillInC(current_temperature, current_windspeed)
                            : 10.0f;
    checkWindchill();
    current_rh =
        got_temperature && got_dewpoint
            ? std::min(algorithms->calcRHInC(current_temperature, current_dewpoint), 100.0f)
            : 50.0f;

    if (!got_temperature && !got_dewpoint && !got_pressure && !got_windspeed &&
        current_decoder != 2 && advanceToNextDecoder()) {
        logEntry(L("BackupDecode"));
        get_weather(current_fetch_step);
        return;
    }
    process_weather();
    controller->force_redraw();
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
    const bool sameSlot = storedAt.date() == now.date() &&
                          storedAt.time().hour() == now.time().hour() &&
                          storedAt.time().minute() / 15 == now.time().minute() / 15;
    return sameSlot ? 1 : 0;
}

void WeatherFetchCycle::process_weather()
{
    NivoDataManager *dm = Nivocurrent_DataManager;
    if (!got_precipitation)
        current_precipitation = -1.0f;
    if (!got_windspeed) {
        current_windspeed = 0;
        got_windspeed = true;
    }
    const QString conditions = controller->get_current_str(current_location);

    if (got_temperature && got_dewpoint && got_pressure) {
        Q_EMIT fullReadingChecked(current_temperature, current_dewpoint, current_windchill,
                                  current_pressure, current_windspeed, current_precipitation,
                                  current_location);
        storeReading(conditions);
        raiseAlerts(conditions);
        const int directionUnits =
            controller->get_Nivodatamanager(0)
                ? controller->get_Nivodatamanager(0)->get_units(SelectorWinddirection)
                : 0;
        logSummary(directionUnits == 0 ? "data1" : "data3");
        Q_EMIT readingStored(current_location, ReadingKind::Full);
        SpeechManager::sharedInstance()->speak_weather(current_location);
        return;
    }
    if (!got_temperature && !got_dewpoint && !got_pressure) {
        dm->insert_synth_data(true);
        logError(L("Error: Didn't get pressure, dewpoint, temperature, windspeed or direction."));
        logError(L("Couldn't fetch data from server. Data not valid."));
        Q_EMIT readingStored(current_location, ReadingKind::Synthesized);
        return;
    }
    if (!got_temperature) {
        current_temperature = dm->get_current_temperature();
        logError(L("Error: Didn't get temperature, using last known or default."));
    }
    if (!got_dewpoint) {
        current_dewpoint = dm->get_current_dewpoint();
        logError(L("Error: Didn't get dew point, using last known or default."));
    }
    if (!got_pressure) {
        current_pressure = dm->get_current_pressure();
        if (current_pressure < 10.0f)
            current_pressure = 1000.0f;
        logError(L("Error: Didn't get pressure, using last known or default."));
    }
    storeReading(conditions);
    raiseAlerts(conditions);
    logSummary("data2");
    Q_EMIT readingStored(current_location, ReadingKind::Partial);
    SpeechManager::sharedInstance()->speak_weather(current_location);
}

void WeatherFetchCycle::storeReading(const QString &conditions)
{
    Nivocurrent_DataManager->insert_reading(
        current_temperature, current_dewpoint, current_windchill, current_rh, current_pressure,
        current_windspeed, current_winddirection, current_precipitation, conditions, SampleReal,
        QByteArray(), true);
}

Reading WeatherFetchCycle::currentReading(const QString &conditions) const
{
    using Source = Reading::Source;
    const auto measuredOr = [](bool received, Source otherwise) {
        return received ? Source::Checked : otherwise;
    };
    Reading reading;
    reading.location = current_location;
    reading.temperature = {current_temperature, measuredOr(got_temperature, Source::CarriedOver)};
    reading.dewpoint = {current_dewpoint, measuredOr(got_dewpoint, Source::CarriedOver)};
    reading.pressure = {current_pressure, measuredOr(got_pressure, Source::CarriedOver)};
    reading.windspeed = {current_windspeed, measuredOr(got_windspeed, Source::CarriedOver)};
    // A calm keeps the previous slot's direction.
    reading.winddirection = {
        current_winddirection,
        measuredOr(got_windspeed && current_windspeed >= 0.1f, Source::CarriedOver)};
    reading.precipitation = {current_precipitation, measuredOr(got_precipitation, Source::Missing)};
    reading.windchill = {current_windchill,
                         got_temperature && got_windspeed ? Source::Computed : Source::CarriedOver};
    reading.rh = {current_rh,
                  got_temperature && got_dewpoint ? Source::Computed : Source::CarriedOver};
    reading.conditions = conditions;
    return reading;
}

void WeatherFetchCycle::raiseAlerts(const QString &conditions)
{
    // The ice alert only hears a temperature that was measured, never a last known one.
    if (NivoAlerts *alerts = controller->alerts())
        alerts->checkReading(currentReading(conditions));
}

bool WeatherFetchCycle::fixUpData()
{
    struct Check
    {
        float *value;
        bool *received;
        bool above;
        float bound;
        const char *message;
    };
    const Check checks[] = {
        {&current_windspeed, &got_windspeed, true, 350,
         "Received wind speed greater than 350km/h, setting to default value"},
        {&current_windspeed, &got_windspeed, false, 0,
         "Received wind speed less than 0km/h, setting to default value"},
        {&current_pressure, &got_pressure, false, 600,
         "Received pressure less than 600 mBar, setting to default value"},
        {&current_pressure, &got_pressure, true, 2000,
         "Received pressure greater than 2000 mBar, setting to default value"},
        {&current_dewpoint, &got_dewpoint, true, 100,
         "Received dew point greater than 100\u00b0C, setting to default value"},
        {&current_dewpoint, &got_dewpoint, false, -100,
         "Received dew point less than -100\u00b0C, setting to default value"},
        {&current_temperature, &got_temperature, true, 100,
         "Received temperature greater than 100\u00b0C, setting to default value"},
        {&current_temperature, &got_temperature, false, -100,
         "Received temperature less than -100\u00b0C, setting to default value"},
    };
    for (const Check &check : checks) {
        if (!*check.received)
            continue;
        if (check.above ? *check.value > check.bound : *check.value < check.bound) {
            // Not stored as if measured: the value goes the way of one that never arrived.
            *check.received = false;
            logEntry(L(check.message));
        }
    }
    return true;
}

void WeatherFetchCycle::checkWindchill()
{
    // Outside its range the formula no longer means anything; the air temperature is the
    // nearest measured value.
    const char *message = nullptr;
    if (current_windchill > 100)
        message = "Received windchill greater than 100\u00b0C, setting to default value";
    else if (current_windchill < -100)
        message = "Received windchill less than -100\u00b0C, setting to default value";
    if (!message)
        return;
    current_windchill = current_temperature;
    logEntry(L(message));
}

void WeatherFetchCycle::logSummary(const char *formatKey)
{
    NivoDataManager *dm = Nivocurrent_DataManager;
    const QString conditions = controller->get_current_str(current_location);
    const QString key = QString::fromLatin1(formatKey);
    QVariantList arguments{wholeNumber(dm->get_current_temperature_converted()),
                           controller->getUnitsString(SelectorTemperature),
                           wholeNumber(dm->get_current_dewpoint_converted()),
                           controller->getUnitsString(SelectorDewpoint)};
    if (key != QLatin1String("data2")) {
        arguments << wholeNumber(dm->get_current_windchill_converted())
                  << controller->getUnitsString(SelectorWindchill);
    }
    arguments << wholeNumber(dm->get_current_pressure_converted())
              << controller->getUnitsString(SelectorPressure)
              << wholeNumber(dm->get_current_windspeed_converted())
              << controller->getUnitsString(SelectorWindspeed);
    if (key == QLatin1String("data3")) {
        NivoDataManager *first = controller->get_Nivodatamanager(0);
        arguments << first->getDirectionAsCompassFullyExpanded(
            current_winddirection, first->get_units(SelectorWinddirection));
    } else {
        arguments << double(current_winddirection);
    }
    arguments << conditions;
    logEntry(NivoFormat::format(Localization::text(key), arguments));
}

void WeatherFetchCycle::get_next_weather()
{
    current_fetch_step = (current_location + 1) * 3;
    if (current_fetch_step <= 8) {
        get_weather(current_fetch_step);
        return;
    }
    MailManager::sharedInstance()->check_email_test();
    fetching_weather = false;
    ++check_count;
    Q_EMIT cycleFinished(check_count);
}
