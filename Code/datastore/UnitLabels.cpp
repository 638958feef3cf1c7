/*
 * Maps a quantity and its units code to a fixed string: a label, an hourly-change label, spoken
 * words or a long precipitation unit. Code 0 is the metric choice throughout, while the meaning of
 * the other codes depends on the quantity. Combinations without a string leave their switch by
 * break and end in badSelector(), so a caller gets a diagnostic text and not an empty string or an
 * error.
 */
#include "UnitLabels.h"

#include "WeatherSample.h"

namespace {

// The result is returned in the place of a label, with the name of the calling function in it to
// show which lookup failed.
QString badSelector(const char *function)
{
    return QStringLiteral("Bad Selector to NivoController:%1:selector")
        .arg(QLatin1String(function));
}

// Pressure shares one label for codes 1 to 3; code 4 is hPa and is tested separately by the
// callers.
bool isInchesOfMercury(int units)
{
    return units >= 1 && units <= 3;
}

}   // namespace

QString UnitLabels::getUnitsString(DataSelector selector, int units)
{
    switch (selector) {
    case SelectorWinddirection:
        // Direction in a unit other than 0 has an empty label, which is a valid answer and not the
        // bad selector text.
        return units == 0 ? QStringLiteral("degrees") : QString();
    case SelectorPrecipitation:
    case SelectorCumulativePrecipitation:
        // Precipitation knows only zero and non-zero: codes 1 to 4 all give inches, and none
        // reaches badSelector().
        return units == 0 ? QStringLiteral("mm") : QStringLiteral("in");
    case SelectorRH:
        return QStringLiteral("%");
    case SelectorTemperature:
    case SelectorDewpoint:
    case SelectorWindchill:
        if (units == 0)
            return QStringLiteral("°C");
        if (units >= 1 && units <= 3)
            return QStringLiteral("°F");
        // Reached for a code outside 0 to 3, such as 4, which is valid for pressure but not for a
        // temperature.
        break;
    case SelectorPressure:
        if (units == 0)
            return QStringLiteral("mBar");
        if (isInchesOfMercury(units))
            return QStringLiteral("in Hg");
        if (units == 4)
            return QStringLiteral("hPa");
        break;
    case SelectorWindspeed:
        switch (units) {
        case 0:
            return QStringLiteral("km/h");
        case 1:
            return QStringLiteral("MPH");
        case 2:
            return QStringLiteral("Knots");
        case 3:
            return QStringLiteral("m/s");
        default:
            break;
        }
        break;
    default:
        break;
    }
    return badSelector("getUnitsString");
}

// The change labels name the unit the converted hourly change is in.
QString UnitLabels::getUnitsDeltaString(DataSelector selector, int units)
{
    // Covers temperature, dewpoint, pressure and wind speed only; windchill, direction, humidity
    // and precipitation get the bad selector text whatever the units.
    switch (selector) {
    case SelectorTemperature:
    case SelectorDewpoint:
        if (units == 0)
            return QStringLiteral("°C/h");
        if (units >= 1 && units <= 3)
            return QStringLiteral("°F/h");
        break;
    case SelectorPressure:
        if (units == 0)
            return QStringLiteral("mBar/h");
        if (isInchesOfMercury(units))
            return QStringLiteral("in Hg/h");
        if (units == 4)
            return QStringLiteral("hPa/h");
        break;
    case SelectorWindspeed:
        switch (units) {
        case 0:
            return QStringLiteral("km/h/h");
        case 1:
            return QStringLiteral("MPH/h");
        case 2:
            return QStringLiteral("Knots/h");
        case 3:
            return QStringLiteral("m/s/h");
        default:
            break;
        }
        break;
    default:
        break;
    }
    return badSelector("getUnitsDeltaString");
}

QString UnitLabels::getUnitsStringSpeech(DataSelector selector, int units)
{
    // These strings serve as lookup keys, so their exact characters count, including the leading
    // space of the metres per second entry; editing one changes the key that is looked up.
    switch (selector) {
    case SelectorTemperature:
    case SelectorDewpoint:
        if (units == 0)
            return QStringLiteral("degrees centigrade");
        if (units >= 1 && units <= 3)
            return QStringLiteral("degrees faarenheit");
        break;
    case SelectorPressure:
        if (units == 0)
            return QStringLiteral("millibars");
        if (isInchesOfMercury(units))
            return QStringLiteral("inches of mercury");
        if (units == 4)
            return QStringLiteral("hectopascals");
        break;
    case SelectorWindspeed:
        switch (units) {
        case 0:
            return QStringLiteral("kilometres per hour");
        case 1:
            return QStringLiteral("miles per hour");
        case 2:
            return QStringLiteral("knots");
        case 3:
            return QStringLiteral(" meters per second");
        default:
            break;
        }
        break;
    default:
        break;
    }
    return badSelector("getUnitsStringSpeech");
}

QString UnitLabels::getUnitsStringAbs(DataSelector selector, int units)
{
    // Only the two precipitation selectors have a long form here.
    if (selector == SelectorPrecipitation || selector == SelectorCumulativePrecipitation)
        return units == 0 ? QStringLiteral("mm") : QStringLiteral("inches");
    return badSelector("getUnitsStringAbs");
}
