/*
 * Copies the unit choices from the settings store into small integer codes and converts metric
 * values by those codes. set_units is the one method that reads the settings. get_units and
 * convert look only at the codes, so a changed setting has no effect until set_units runs again,
 * and before its first run the zero defaults leave values metric.
 */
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
    // Any choice other than 0 or 1 is stored as 4, which convert passes through unchanged because
    // one hPa equals one mBar.
    p_units_type = pressure == 0 ? 0 : pressure == 1 ? 1 : 4;

    const qint64 wind = settings->integerForKey(Keys::windspeedUnitsMenu);
    // A number outside 0 to 3 keeps the earlier code, so convert does not fall into its default
    // case, which would show every wind as 0.
    if (wind >= 0 && wind <= 3)
        w_units_type = int(wind);

    const qint64 direction = settings->integerForKey(Keys::winddirectionUnitsMenu);
    if (direction >= 0 && direction <= 2)
        winddirection_units_type = int(direction);

    precipitation_units_type = settings->integerForKey(Keys::precipitationUnitsMenu) == 0 ? 0 : 1;
    rh_units_type = 0;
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
    // Worked in double and narrowed once at the end: 20 C gives 20 * 9 / 5 + 32 = 68 F.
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
            // 36 km/h becomes 36000 / 3600 = 10 m/s.
            return value * 1000.0f / 3600.0f;
        default:
            return 0.0f;
        }
    case SelectorPrecipitation:
        return precipitation_units_type == 0 ? value : float(double(value) / 25.4);
    case SelectorRH:
        return value;
    // Cumulative precipitation and wind direction end up here and give 0, although get_units knows
    // both. A rain total therefore has to be converted with SelectorPrecipitation.
    default:
        return 0.0f;
    }
}
