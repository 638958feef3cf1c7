/*
 * Turns a wind direction in degrees into a translated compass name. key finds the untranslated
 * name and puts the family prefix before it; name, moreEnglish and fullyExpanded differ just in
 * that prefix and look the result up through Localization.
 */
#include "CompassWords.h"

#include "base/Localization.h"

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

QString CompassWords::key(float degrees, int form, const QString &prefix)
{
    if (form == 1) {
        // The first band whose high lies above the angle wins, so 10.9 is "North" and 11 is
        // already "N by E". From 349 up, and for negative angles, the loop is skipped.
        if (degrees >= 0.0f && degrees < 349.0f) {
            for (const CompassBand &band : compassBands) {
                if (degrees < band.high)
                    return prefix + QLatin1String(band.key);
            }
        }
        return QStringLiteral("N by W");   // no prefix in any family
    }
    // These quarters are centred on their points: East runs from 45 up to, but not including, 135.
    // Whatever no test takes is North, such as 350 or 20.
    if (degrees >= 45.0f && degrees < 135.0f)
        return prefix + QStringLiteral("East");
    if (degrees >= 135.0f && degrees < 225.0f)
        return prefix + QStringLiteral("South");
    if (degrees >= 225.0f && degrees < 315.0f)
        return prefix + QStringLiteral("West");
    return prefix + QStringLiteral("North");
}

QString CompassWords::name(float degrees, int form)
{
    return Localization::text(key(degrees, form, QString()));
}

QString CompassWords::moreEnglish(float degrees, int form)
{
    return Localization::text(key(degrees, form, QStringLiteral("ME")));
}

QString CompassWords::fullyExpanded(float degrees, int form)
{
    return Localization::text(key(degrees, form, QStringLiteral("FE")));
}
