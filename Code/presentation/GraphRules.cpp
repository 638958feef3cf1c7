#include "GraphRules.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "base/OMMiscLib.h"

#include <algorithm>
#include <cmath>

namespace GraphRules {

int clampedScale(qint64 scale)
{
    // A stored span outside the slider's range would make a span of no slots at all.
    return int(std::clamp<qint64>(scale, 1, 50));
}

unsigned displayLengthForScale(int scaleDays)
{
    return unsigned(clampedScale(scaleDays) * slotsPerDay - 1);
}

int scaleForSlider(int sliderValue)
{
    switch (sliderValue) {
    case 0:
        return 50;
    case 1:
        return 28;
    case 2:
        return 14;
    case 3:
        return 7;
    default:
        return 1;
    }
}

int sliderForScale(int scaleDays)
{
    switch (scaleDays) {
    case 1:
        return 4;
    case 7:
        return 3;
    case 14:
        return 2;
    case 28:
        return 1;
    default:
        return 0;
    }
}

int scrollStep(unsigned displayLength)
{
    if (displayLength < 300)
        return 1;
    const unsigned q = displayLength / 300;
    return q < 10 ? 10 : int((q / 10) * 10 + 10);
}

int drawStep(unsigned displayLength, DataSelector selector)
{
    return selector == SelectorPrecipitation ? 1 : scrollStep(displayLength);
}

AxisRange sensibleRange(float maximum, float minimum, DataSelector selector, int pressureUnits)
{
    if (maximum == minimum) {
        maximum += 1;
        minimum -= 1;
    }
    if (selector == SelectorPressure && pressureUnits != 0)
        return {minimum, maximum};
    int lo = int(OMMiscLib::OMroundf(minimum));
    int hi = int(OMMiscLib::OMroundf(maximum));
    // Rounding must not cut the line off: the range always holds the values.
    if (float(hi) < maximum)
        ++hi;
    if (float(lo) > minimum)
        --lo;
    if (lo == hi) {
        lo = hi - 1;
        hi = hi + 1;
    }
    const bool fromZero = selector == SelectorWindspeed || selector == SelectorPrecipitation ||
                          selector == SelectorCumulativePrecipitation;
    if (fromZero && lo < 0) {
        hi -= lo;
        lo = 0;
    }
    bool first = true;
    while ((hi - lo) % 4 != 0) {
        if (first || fromZero)
            ++hi;
        else
            --lo;
        first = false;
    }
    return {float(lo), float(hi)};
}

std::optional<float> filterLimit(float f)
{
    const float limit = 3.0f - 3.0f * f;
    if (limit >= 2.95f)
        return std::nullopt;
    return std::max(limit, 0.07f);
}

QColor textColourFor(const QColor &background)
{
    const bool light =
        background.redF() > 0.8f || background.greenF() > 0.8f || background.blueF() > 0.8f;
    return light ? QColor(Qt::black) : QColor(Qt::white);
}

QString title(DataSelector selector, int units)
{
    switch (selector) {
    case SelectorTemperature:
        return L(units == 0 ? "Temperature C" : "Temperature F");
    case SelectorDewpoint:
        return L(units == 0 ? "Dewpoint C" : "Dewpoint F");
    case SelectorWindchill:
        return L(units == 0 ? "Wind Chill C" : "Wind Chill F");
    case SelectorPressure:
        return L(units == 0 ? "Pressure mB" : units == 4 ? "Pressure in hPa" : "Pressure in Hg");
    case SelectorWindspeed:
        switch (units) {
        case 1:
            return L("Wind Speed MPH");
        case 2:
            return L("Wind Speed Knots");
        case 3:
            return L("Wind Speed m/s");
        default:
            return L("Wind Speed  km/h");
        }
    case SelectorWinddirection:
        return L("Wind Direction Degrees");
    case SelectorPrecipitation:
        return L(units == 0 ? "Precipitation mm/h" : "Precipitation in/h");
    case SelectorCumulativePrecipitation:
        return L(units == 0 ? "Precipitation mm/h 24h" : "Precipitation in/h 24h");
    case SelectorRH:
        return L("Relative Humidity");
    default:
        return {};
    }
}

namespace {
QString axisText(DataSelector selector, int units, float value)
{
    if (selector == SelectorPressure) {
        if (units == 0)
            return NivoFormat::format(QStringLiteral("%i"), {int(OMMiscLib::OMroundf(value))});
        if (units == 4)
            return NivoFormat::format(QStringLiteral("%.0f"), {double(value)});
        return NivoFormat::format(QStringLiteral("%.1f"), {double(value)});
    }
    return NivoFormat::format(QStringLiteral("%.0f"), {double(value)});
}
}   // namespace

std::vector<AxisLabel> axisLabels(DataSelector selector, int units, AxisRange range, double h)
{
    const float lo = range.lo;
    const float hi = range.hi;
    const float middle = lo + (hi - lo) / 2;
    const float threeQuarter = middle + (hi - middle) / 2;
    const float quarter = lo + (middle - lo) / 2;
    const double heights[5] = {8, 0.25 * h, 0.5 * h - 7, 0.75 * h - 14, h - 22};
    const float values[5] = {lo, quarter, middle, threeQuarter, hi};
    static const char *const compass[5] = {"N", "W", "S", "E", "N"};
    std::vector<AxisLabel> labels;
    for (int k = 0; k < 5; ++k) {
        const QString text = selector == SelectorWinddirection
                                 ? QString::fromLatin1(compass[k])
                                 : axisText(selector, units, values[k]);
        labels.push_back({text, heights[k]});
    }
    return labels;
}

int dayLineCount(int scaleDays)
{
    return scaleDays == 1 ? 4 : scaleDays;
}

std::vector<double> dayLines(int n, const QDateTime &scrolledDate, double width)
{
    std::vector<double> lines;
    const double span = width - leftMargin;
    if (n > 4) {
        const QTime time = scrolledDate.isValid() ? scrolledDate.time() : QTime(0, 0);
        const int minutes = 1440 - 60 * time.hour() - time.minute();
        const double perSlot = span / (n * slotsPerDay);
        const double offset = (minutes / 15) * perSlot;
        const double dayWidth = span / n;
        for (int k = 0; k < n; ++k)
            lines.push_back(leftMargin + k * dayWidth + offset);
    } else {
        const double dayWidth = span / 4;
        for (int k = 1; k <= 3; ++k)
            lines.push_back(leftMargin + k * dayWidth);
    }
    return lines;
}

std::vector<TimeLabel> timeLabels(int scaleDays, const QDateTime &scrolledDate, double width,
                                  const std::vector<double> &lines)
{
    std::vector<TimeLabel> labels;
    if (!scrolledDate.isValid())
        return labels;
    if (scaleDays == 1) {
        static const int hoursBack[4] = {18, 12, 6, 0};
        for (int k = 1; k <= 4; ++k) {
            const QDateTime at = scrolledDate.addSecs(-3600 * hoursBack[k - 1]);
            labels.push_back({NivoFormat::formatDate(QStringLiteral("%H:%M"), at),
                              leftMargin + k * (width - leftMargin) * 0.25 - 26});
        }
        return labels;
    }
    const int n = scaleDays;
    if (width < 5.0 * n || lines.size() < 2)
        return labels;
    const int step = width < 20.0 * n ? 4 : width <= 40.0 * n ? 2 : 1;
    const int spacing = step * int(lines[1] - lines[0]);
    QString format;
    if (spacing < 35)
        format = QStringLiteral("%d");
    else if (spacing < 80)
        format = scaleDays == 7 ? QStringLiteral("%a") : QStringLiteral("%d %b");
    else
        format = QStringLiteral("%a %d %b");
    for (int k = 1; k <= n && size_t(k - 1) < lines.size(); k += step) {
        const QDateTime at = scrolledDate.addDays(-(n - k));
        labels.push_back({NivoFormat::formatDate(format, at), lines[size_t(k - 1)]});
    }
    return labels;
}

}   // namespace GraphRules
