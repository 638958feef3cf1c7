#include "NivoUnits.h"

#include "WeatherSample.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

void NivoUnits::set_units()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->synchronize();

    t_units_type = settings->integerForKey(Keys::temperatureUnitsMenu) == 0 ? 0 : 1;
    d_units_type = settings->integerForKey(Keys::dewpointUnitsMenu) == 0 ? 0 : 1;

    const qint64 pressure = settings->integerForKey(Keys::pressureUnitsMenu);
    p_units_type = pressure == 0 ? 0 : pressure == 1 ? 1 : 4;

    const qint64 wind = settings->integerForKey(Keys::windspeedUnitsMenu);
    if (wind >= 0 && wind <= 3)
        w_units_type = int(wind);

    const qint64 direction = settings->integerForKey(Keys::winddirectionUnitsMenu);
    if (direction >= 0 && direction <= 2)
        winddirection_units_type = int(direction);

    precipitation_units_type = settings->integerForKey(Keys::precipitationUnitsMenu) == 0 ? 0 : 1;
    rh_units_type = 0;

    tellDataManagerUnitsHaveChanged();
}

int NivoUnits::get_units(DataSelector selector) const
{
    switch (selector) {
    case SelectorTemperature:
    case SelectorWindchill:
        return t_units_type;
    case SelectorDewpoint:
        return d_units_type;
    case SelectorPressure:
        return p_units_type;
    case SelectorWindspeed:
        return w_units_type;
    case SelectorWinddirection:
        return winddirection_units_type;
    case SelectorPrecipitation:
    case SelectorCumulativePrecipitation:
        return precipitation_units_type;
    case SelectorRH:
        return rh_units_type;
    default:
        LogManager::sharedInstance()->do_log_entry(
            QStringLiteral("Error in NivoDatamanager:get_units. Unknown selector"));
        return -1;
    }
}

namespace {

float convertTemperature(float value, int units)
{
    return units == 0 ? value : float(double(value) * 9.0 / 5.0 + 32.0);
}

}   // namespace

float NivoUnits::convert(float value, DataSelector selector) const
{
    switch (selector) {
    case SelectorTemperature:
    case SelectorWindchill:
        return convertTemperature(value, t_units_type);
    case SelectorDewpoint:
        return convertTemperature(value, d_units_type);
    case SelectorPressure:
        return p_units_type == 0 || p_units_type == 4 ? value : float(double(value) / 33.89831);
    case SelectorWindspeed:
        switch (w_units_type) {
        case 0:
            return value;
        case 1:
            return float(double(value) * 0.6214);
        case 2:
            return float(double(value) * 0.5396);
        case 3:
            return value * 1000.0f / 3600.0f;
        default:
            return 0.0f;
        }
    case SelectorPrecipitation:
        return precipitation_units_type == 0 ? value : float(double(value) / 25.4);
    case SelectorRH:
        return value;
    default:
        return 0.0f;
    }
}

namespace {

struct CompassBand
{
    float high;   // the band runs from the previous band's high (0 for the first) to here
    const char *key;
};

// 32 points; the bands start at 0 and are not centred on the points.
constexpr CompassBand compassBands[] = {
    {11, "North"},   {22, "N by E"},   {34, "NNE"},      {45, "NE by N"},  {56, "NE"},
    {67, "NE by E"}, {78, "ENE"},      {90, "E by N"},   {101, "East"},    {112, "E by S"},
    {124, "ESE"},    {135, "SE by E"}, {146, "SE"},      {157, "SE by S"}, {169, "SSE"},
    {180, "S by E"}, {191, "South"},   {202, "S by W"},  {214, "SSW"},     {225, "SW by S"},
    {236, "SW"},     {247, "SW by W"}, {259, "WSW"},     {270, "W by S"},  {281, "West"},
    {292, "W by N"}, {303, "WNW"},     {315, "NW by W"}, {326, "NW"},      {337, "NW by N"},
    {349, "NNW"},
};

}   // namespace

QString NivoUnits::compassKey(float degrees, int form, const QString &prefix)
{
    if (form == 1) {
        if (degrees >= 0.0f && degrees < 349.0f) {
            for (const CompassBand &band : compassBands) {
                if (degrees < band.high)
                    return prefix + QLatin1String(band.key);
            }
        }
        return QStringLiteral("N by W");   // no prefix in any family
    }
    if (degrees >= 45.0f && degrees < 135.0f)
        return prefix + QStringLiteral("East");
    if (degrees >= 135.0f && degrees < 225.0f)
        return prefix + QStringLiteral("South");
    if (degrees >= 225.0f && degrees < 315.0f)
        return prefix + QStringLiteral("West");
    return prefix + QStringLiteral("North");
}

QString NivoUnits::getDirectionAsCompass(float degrees, int form)
{
    return Localization::text(compassKey(degrees, form, QString()));
}

QString NivoUnits::getDirectionAsCompassMoreEnglish(float degrees, int form)
{
    return Localization::text(compassKey(degrees, form, QStringLiteral("ME")));
}

QString NivoUnits::getDirectionAsCompassFullyExpanded(float degrees, int form)
{
    return Localization::text(compassKey(degrees, form, QStringLiteral("FE")));
}
