/*
 * Turns one place's readings into the lines of text shown for it on the key. The block is built in
 * stages: a place not in use, one without a first reading and a scrolled-to slot with nothing
 * known each return early with a short message, and what remains is a slot whose values can be
 * shown. The values come from that place's data manager, while names and unit texts come from the
 * view source. Lines are appended in the order they are shown, so moving a step moves its line.
 */
#include "KeyText.h"
#include "CompassWords.h"
#include "HourChangeText.h"
#include "WeatherViewSource.h"
#include "base/LocalDates.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "datastore/ReadingHistory.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

QColor KeyText::locationColour(int locationIndex)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    return QColor::fromRgbF(settings->floatForKey(Keys::LocationColourRed.ofIndex(locationIndex)),
                            settings->floatForKey(Keys::LocationColourGreen.ofIndex(locationIndex)),
                            settings->floatForKey(Keys::LocationColourBlue.ofIndex(locationIndex)));
}

KeyBlock KeyText::block(const WeatherViewSource &source, int locationIndex, int i)
{
    KeyBlock key;
    // Set before the early returns, so that a block without values has its colour too.
    key.colour = locationColour(locationIndex);
    NivoDataManager *manager = source.dataManager(locationIndex);
    // Every use of the manager below relies on this test: a place in use but without a data
    // manager is shown as not in use.
    key.inUse = source.isLocationInUse(locationIndex) && manager;
    if (!key.inUse) {
        // The setting key's own string is the text looked up here, not a name stored under it.
        key.name = L(Keys::Location.ofIndex(locationIndex).string().toLatin1().constData());
        key.lines << L("Not in use");
        return key;
    }
    key.name = source.locationName(locationIndex);
    const bool scrolled = i != 0;
    const int firstReading = ReadingHistory::firstReadingIndex(manager->sampleCache());
    if (firstReading < 0) {
        key.noReading = true;
        key.lines << L("No reading yet");
        return key;
    }
    const int code = manager->isEntryValid(i);
    // Anything but a real reading counts as bad, so the flag can be set together with noReading
    // below.
    key.bad = code != SampleReal;
    if (scrolled && !ReadingHistory::isKnown(code, i, firstReading)) {
        key.noReading = true;
        key.lines << L("No reading at this time");
        key.lines << NivoFormat::format(L("Historical: %@"),
                                        {LocalDates::dateTime(manager->getDateFromIndex(i))});
        return key;
    }
    // Now, before this slot's reading has come: the newest one stands for the current values.
    int at = i;
    // Walks back from slot 1 to the nearest known one, with the first reading as the limit that
    // ends the search. With slots 0 to 2 unknown, slot 3 known and the first reading at 5, it
    // stops at 3.
    if (!scrolled && !ReadingHistory::isKnown(code, 0, firstReading)) {
        at = 1;
        while (at < firstReading &&
               !ReadingHistory::isKnown(manager->isEntryValid(at), at, firstReading))
            ++at;
        // The flag was judged on slot 0; it has to describe the slot whose values are shown.
        key.bad = manager->isEntryValid(at) != SampleReal;
    }
    // The change is asked for without a slot, so it cannot belong to a scrolled-to one: passing
    // scrolled makes the text empty there.
    const auto change = [&](DataSelector selector) {
        return HourChangeText::of(manager->changeOverHour(selector), scrolled);
    };
    // A reading and, when it is known, its change over the last hour.
    const auto reading = [&](const QString &shown, DataSelector selector) {
        const QString changed = change(selector);
        key.lines << (changed.isEmpty() ? shown : shown + u' ' + changed);
    };
    const QString temperatureUnit = source.unitsString(SelectorTemperature);
    reading(NivoFormat::format(L("Temperature %.1f%@"),
                               {double(manager->value(SelectorTemperature, at)), temperatureUnit}),
            SelectorTemperature);
    reading(NivoFormat::format(L("Dew point %.1f%@"), {double(manager->value(SelectorDewpoint, at)),
                                                       source.unitsString(SelectorDewpoint)}),
            SelectorDewpoint);
    reading(
        NivoFormat::format(L("Relative humidity %.0f%%"), {double(manager->value(SelectorRH, at))}),
        SelectorRH);
    reading(NivoFormat::format(L("Wind chill %.1f%@"),
                               {double(manager->value(SelectorWindchill, at)), temperatureUnit}),
            SelectorWindchill);
    const double speed = manager->value(SelectorWindspeed, at);
    const float direction = manager->value(SelectorWinddirection, at);
    const int directionUnits = manager->get_units(SelectorWinddirection);
    const QString speedUnit = source.unitsString(SelectorWindspeed);
    // Unit 0 shows degrees padded to three digits, 7 as 007; other units show words. The change
    // that follows is that of the speed alone.
    if (directionUnits == 0) {
        reading(NivoFormat::format(L("Wind speed %.1f %@ from %03.0f\u00b0"),
                                   {speed, speedUnit, double(direction)}),
                SelectorWindspeed);
    } else {
        reading(NivoFormat::format(
                    L("Wind speed %.1f %@ from %@"),
                    {speed, speedUnit, CompassWords::fullyExpanded(direction, directionUnits)}),
                SelectorWindspeed);
    }
    const qint64 pressureUnits =
        SettingsStore::sharedInstance()->integerForKey(Keys::pressureUnitsMenu);
    // Units 0 and 2 get one decimal, the others two: 29.921 reads 29.9 or 29.92.
    reading(NivoFormat::format(pressureUnits == 0 || pressureUnits == 2 ? L("Pressure %.1f %@")
                                                                        : L("Pressure %.2f %@"),
                               {double(manager->value(SelectorPressure, at)),
                                source.unitsString(SelectorPressure)}),
            SelectorPressure);
    reading(NivoFormat::format(L("Precipitation %.2f %@/h"),
                               {double(manager->value(SelectorPrecipitation, at)),
                                source.unitsString(SelectorPrecipitation)}),
            SelectorPrecipitation);
    const QString conditions =
        scrolled ? manager->get_conditions_at_index(i) : source.currentConditions(locationIndex);
    // The store keeps "N/A" where no conditions were reported: nothing to show.
    if (!conditions.isEmpty() && conditions != QLatin1String("N/A"))
        key.lines << conditions;
    if (scrolled) {
        key.lines << NivoFormat::format(L("Historical: %@"),
                                        {LocalDates::dateTime(manager->getDateFromIndex(i))});
    } else {
        // When an older slot stands in, its own time is given, so that the time matches the values
        // above it.
        const QDateTime updated =
            at == 0 ? manager->get_date_of_last_sample() : manager->getDateFromIndex(at);
        key.lines << NivoFormat::format(
            L("Updated at %@"), {NivoFormat::formatDate(QStringLiteral("%H:%M:%S"), updated)});
    }
    return key;
}
