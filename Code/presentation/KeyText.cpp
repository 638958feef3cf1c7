#include "KeyText.h"
#include "WeatherViewSource.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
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
    key.colour = locationColour(locationIndex);
    NivoDataManager *manager = source.dataManager(locationIndex);
    key.inUse = source.isLocationInUse(locationIndex) && manager;
    if (!key.inUse) {
        key.name = L(Keys::Location.ofIndex(locationIndex).string().toLatin1().constData());
        key.lines << L("Not in use");
        return key;
    }
    key.name = source.locationName(locationIndex);
    const bool scrolled = i != 0;
    key.bad = manager->isEntryValid(i) != 4;
    const auto change = [&](DataSelector selector) {
        return NivoDataManager::fill_delta_str(manager->getHourDelta(selector), selector, scrolled);
    };
    const QString temperatureUnit = source.unitsString(SelectorTemperature);
    key.lines << NivoFormat::format(L("Temperature %.1f%@ %@"),
                                    {double(manager->getTemperatureAtIndexConverted(i)),
                                     temperatureUnit, change(SelectorTemperature)});
    key.lines << NivoFormat::format(
        L("Dewpoint %.1f%@ %@"), {double(manager->getDewpointAtIndexConverted(i)),
                                  source.unitsString(SelectorDewpoint), change(SelectorDewpoint)});
    key.lines << NivoFormat::format(L("Windchill %.1f%@ %@"),
                                    {double(manager->getWindchillAtIndexConverted(i)),
                                     temperatureUnit, change(SelectorWindchill)});
    const double speed = manager->getWindspeedAtIndexConverted(i);
    const float direction = manager->getWinddirectionAtIndex(i);
    const int directionUnits = manager->get_units(SelectorWinddirection);
    const QString speedUnit = source.unitsString(SelectorWindspeed);
    if (directionUnits == 0) {
        key.lines << NivoFormat::format(
            L("Windspeed %.1f %@ from %03.0f\u00b0 %@"),
            {speed, speedUnit, double(direction), change(SelectorWindspeed)});
    } else {
        key.lines << NivoFormat::format(
            L("Windspeed %.1f %@ from %@ %@"),
            {speed, speedUnit, manager->getDirectionAsCompassMoreEnglish(direction, directionUnits),
             change(SelectorWindspeed)});
    }
    const qint64 pressureUnits =
        SettingsStore::sharedInstance()->integerForKey(Keys::pressureUnitsMenu);
    key.lines << NivoFormat::format(
        pressureUnits == 0 || pressureUnits == 2 ? L("Pressure %.1f %@ %@")
                                                 : L("Pressure %.2f %@ %@"),
        {double(manager->getPressureAtIndexConverted(i)), source.unitsString(SelectorPressure),
         change(SelectorPressure)});
    key.lines << NivoFormat::format(L("Precipitation %.2f %@/h %@"),
                                    {double(manager->getPrecipitationAtIndexConverted(i)),
                                     source.unitsString(SelectorPrecipitation),
                                     change(SelectorPrecipitation)});
    const QString conditions =
        scrolled ? manager->get_conditions_at_index(i) : source.currentConditions(locationIndex);
    key.lines << (conditions.isEmpty() ? L("N/A") : conditions);
    if (scrolled) {
        key.lines << NivoFormat::format(L("Historical: %@"),
                                        {NivoFormat::formatDate(QStringLiteral("%H:%M %A %d-%b-%Y"),
                                                                manager->getDateFromIndex(i))});
    } else {
        key.lines << NivoFormat::format(
            L("Updated at %@"), {NivoFormat::formatDate(QStringLiteral("%H:%M:%S"),
                                                        manager->get_date_of_last_sample())});
    }
    return key;
}
