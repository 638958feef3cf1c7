/*
 * Looks for English weather words in the text, ignoring case, and returns a fixed rate for the
 * first kind that matches, graded by whether "light" or "heavy" also occurs.
 */
#include "PrecipitationEstimate.h"

float PrecipitationEstimate::calc_precipitation(const QString &conditions)
{
    const auto has = [&conditions](const char *word) {
        return conditions.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    const bool light = has("light");
    const bool heavy = !light && has("heavy");
    const auto byIntensity = [light, heavy](float lightRate, float heavyRate, float otherRate) {
        return light ? lightRate : (heavy ? heavyRate : otherRate);
    };

    // Snow comes before shower and rain, so "Light snow showers" gives 0.5, not the 0.65 of a
    // light shower.
    if (has("snow")) {
        if (has("shower"))
            return byIntensity(0.5f, 1.0f, 0.7f);
        return byIntensity(0.8f, 2.5f, 1.6f);
    }
    if (has("drizzle"))
        return 0.4f;
    if (has("shower"))
        return byIntensity(0.65f, 1.5f, 0.85f);
    if (has("rain"))
        return byIntensity(1.2f, 2.8f, 2.2f);
    if (has("hail"))
        return 10.0f;
    if (has("blizzard"))
        return 3.5f;
    return 0.0f;
}
