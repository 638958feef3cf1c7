/*
 * Turns the readings of a location into spoken sentences. speak_weather checks the switches and
 * the location, can skip a reading without a change, and hands over to one of four report methods.
 * Three of these fetch values from the host and fill a localized template, and all end in Speak,
 * which makes the engine on first use. The host must be registered before speak_weather can say
 * anything, while speak_time and the preference sentences need only the speaker. Missing data
 * leads to silence, not to a partial sentence.
 */
#include "SpeechManager.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "platform/TextToSpeechSpeaker.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <cmath>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

bool setting(BoolKey key)
{
    return settings()->boolForKey(key);
}

// Unit-word selectors as the data store numbers them.
constexpr int temperatureUnits = 1;
constexpr int dewpointUnits = 2;
constexpr int pressureUnits = 4;
constexpr int windspeedUnits = 5;
}   // namespace

SpeechManager *SpeechManager::sharedInstance()
{
    return SharedInstance<SpeechManager>::get();
}

void SpeechManager::resetSharedInstance()
{
    SharedInstance<SpeechManager>::reset();
}

SpeechManager::SpeechManager(QObject *parent) : QObject(parent) {}

SpeechManager::~SpeechManager() = default;

// Static, so the caller needs no instance: the host goes to the shared manager, which owns it from
// then on and destroys the one it had. A manager constructed separately is not reached by this and
// has no host.
void SpeechManager::register_controller(std::unique_ptr<SpeechHost> newHost)
{
    sharedInstance()->host = std::move(newHost);
}

void SpeechManager::setSpeaker(std::unique_ptr<Speaker> newSpeaker)
{
    speaker = std::move(newSpeaker);
    // A new engine may fail for its own reason, so the log entry that is written once is allowed
    // again.
    problemLogged = false;
}

QString SpeechManager::trendWord(float now, float hourAgo)
{
    // The raw values are compared without a tolerance: 20.04 against 20.01 is rising, even if a
    // template rounds both to 20.0.
    const float change = now - hourAgo;
    if (change < 0)
        return L("falling");
    if (change > 0)
        return L("rising");
    return L("steady");   // no change, or a value that is not a number
}

QString SpeechManager::timeText() const
{
    // With the time switched off the template still gets its first argument, a single space, so
    // the arguments after it keep their positions.
    if (!setting(Keys::SpeechTime))
        return QStringLiteral(" ");
    return NivoFormat::formatDate(
        QStringLiteral("%I %M %p "),
        TimeBaseManager::sharedInstance()->getCurrentTimeAsDate().toLocalTime());
}

void SpeechManager::speak_weather(int locationIndex)
{
    const bool current = setting(Keys::Speech);
    const bool deltas = setting(Keys::SpeechDeltas);
    const bool time = setting(Keys::SpeechTime);
    const bool ifChanged = setting(Keys::SpeechIfChanged);
    const int chosen = settings()->integerForKey(Keys::speechLocationMenu);
    // Only the location chosen in the settings is spoken, with an index from 0 to 2. The test for
    // a host has to stand before the call through it.
    if (chosen != locationIndex || locationIndex < 0 || locationIndex > 2 || !host ||
        !host->isLocationInUse(locationIndex))
        return;
    // The time switch alone is enough for a report; with all three off there is nothing to say.
    if (!current && !deltas && !time)
        return;
    const QString city = settings()->stringForKey(Keys::Location.ofIndex(locationIndex));

    if (ifChanged) {
        const auto now = host->values(locationIndex, SpeechHost::When::Now);
        // Without a previous sample no change can be shown, so the first reading of a location is
        // not spoken while this switch is on.
        const auto before = host->values(locationIndex, SpeechHost::When::PreviousSample);
        if (!now || !before)
            return;
        // The signed sum: changes that cancel each other count as no change.
        const float change =
            ((now->temperature - before->temperature) + (now->dewpoint - before->dewpoint)) +
            (now->windspeed - before->windspeed) + (now->pressure - before->pressure);
        // The comparison is exact. Temperature from 20 to 21 with pressure from 1013 to 1012 gives
        // 1 - 1 = 0 and stays silent.
        if (change == 0.0f)
            return;
    }

    // The last branch means that only the time is switched on, as the case of no switch has
    // returned above. The other reports put the time in themselves through timeText.
    if (deltas && current)
        speak_combined(locationIndex, city);
    else if (deltas)
        speak_deltas(locationIndex, city);
    else if (current)
        speak_current(locationIndex, city);
    else
        speak_time();
}

void SpeechManager::speak_current(int locationIndex, const QString &city)
{
    const auto now = host ? host->values(locationIndex, SpeechHost::When::Now) : std::nullopt;
    if (!now)
        return;
    // The order of the arguments is fixed by the localized template: time, city, conditions, then
    // a value and its unit for each quantity. A change here needs the same change in the template
    // of each language.
    Speak(NivoFormat::format(L("speak2"),
                             {timeText(), city, host->conditionsText(locationIndex),
                              double(now->temperature), host->unitWords(temperatureUnits),
                              double(now->dewpoint), host->unitWords(dewpointUnits),
                              double(now->windspeed), host->unitWords(windspeedUnits),
                              double(now->pressure), host->unitWords(pressureUnits)}));
}

void SpeechManager::speak_deltas(int locationIndex, const QString &city)
{
    const auto now = host ? host->values(locationIndex, SpeechHost::When::Now) : std::nullopt;
    const auto ago = host ? host->values(locationIndex, SpeechHost::When::HourAgo) : std::nullopt;
    // Both samples are needed, so a location without a value from an hour ago gets no report, not
    // even the part that is known.
    if (!now || !ago)
        return;
    Speak(NivoFormat::format(L("speak3"),
                             {timeText(), city, trendWord(now->temperature, ago->temperature),
                              trendWord(now->dewpoint, ago->dewpoint),
                              trendWord(now->windspeed, ago->windspeed),
                              trendWord(now->pressure, ago->pressure)}));
}

void SpeechManager::speak_combined(int locationIndex, const QString &city)
{
    const auto now = host ? host->values(locationIndex, SpeechHost::When::Now) : std::nullopt;
    const auto ago = host ? host->values(locationIndex, SpeechHost::When::HourAgo) : std::nullopt;
    if (!now || !ago)
        return;
    // A calm is not a falling wind.
    const QString wind =
        now->windspeed > 0 ? trendWord(now->windspeed, ago->windspeed) : L("steady");
    // Each quantity gives three arguments here, value, unit and trend word, in the order the
    // template expects. A wind of 0 now against 12 an hour ago goes in as steady.
    Speak(NivoFormat::format(
        L("speak1"),
        {timeText(), city, host->conditionsText(locationIndex), double(now->temperature),
         host->unitWords(temperatureUnits), trendWord(now->temperature, ago->temperature),
         double(now->dewpoint), host->unitWords(dewpointUnits),
         trendWord(now->dewpoint, ago->dewpoint), double(now->windspeed),
         host->unitWords(windspeedUnits), wind, double(now->pressure),
         host->unitWords(pressureUnits), trendWord(now->pressure, ago->pressure)}));
}

// Does not ask for the time switch as timeText does: the caller has already decided that the time
// is wanted.
void SpeechManager::speak_time()
{
    Speak(NivoFormat::formatDate(
        QStringLiteral("%I %M %p "),
        TimeBaseManager::sharedInstance()->getCurrentTimeAsDate().toLocalTime()));
}

void SpeechManager::speak_speech_prefs_changes(bool speechCurrent, bool speechDeltas,
                                               bool speechTime)
{
    // The new states are compared with the stored ones, so the call has to come before storing;
    // afterwards both would be equal and nothing would be spoken.
    if (speechCurrent == setting(Keys::Speech) && speechDeltas == setting(Keys::SpeechDeltas) &&
        speechTime == setting(Keys::SpeechTime))
        return;
    // Indexed by current values, changes and time as the bits 1, 2 and 4.
    static const char *const sentences[] = {
        "Speech is off.",
        "The current weather will be spoken.",
        "The current changes will be spoken.",
        "The current weather and changes will be spoken.",
        "Just the current time will be spoken.",
        "The current weather and time will be spoken.",
        "Nivostat will speak the current time and changes.",
        "The current weather and changes will be spoken along with the time.",
    };
    // The three bits give 0 to 7, which matches the eight sentences. Current values and time give
    // 1 | 4 = 5, the sentence on weather and time.
    const int choice = (speechCurrent ? 1 : 0) | (speechDeltas ? 2 : 0) | (speechTime ? 4 : 0);
    Speak(L(sentences[choice]));
}

void SpeechManager::Speak(const QString &text)
{
    if (!speaker)
        speaker = std::make_unique<TextToSpeechSpeaker>();
    QString problem;
    // The engine is tried for each text even after a failure, so speech can come back later; only
    // the repeated log entry is held back.
    if (speaker->speak(text, &problem) || problemLogged)
        return;
    problemLogged = true;
    logEntry(QStringLiteral("Speech is not available (%1); Nivo runs on without it.").arg(problem));
}
