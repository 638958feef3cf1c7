/*
 * Turns spans, values and sizes into what a graph draws: the slots spanned and the plot step, a
 * rounded axis range, and the places and texts of ticks and labels. The functions keep no state,
 * so results depend on the arguments and, for texts, on the language and locale. sensibleRange()
 * comes first for an axis; its range then goes to tickY() and axisLabels(), which share the same
 * 14-unit margins so that curves and labels line up. Unit codes have to mean the same in
 * finestStep() and unitName().
 */
#include "GraphRules.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "base/OMMiscLib.h"

#include <QLocale>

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
    // One less than the slot count because both end slots are drawn: 7 days are 672 slots and a
    // length of 671.
    return unsigned(clampedScale(scaleDays) * slotsPerDay - 1);
}

int scaleForSlider(int sliderValue)
{
    // An unknown position gives a single day, whereas sliderForScale() sends an unknown span to
    // position 0, the longest.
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
    // Integer division makes steps of whole tens. 7 days: 671 / 300 = 2, so 10; 50 days: 4799 /
    // 300 = 15, so 20. Below 300 slots each slot counts.
    return q < 10 ? 10 : int((q / 10) * 10 + 10);
}

int drawStep(unsigned displayLength, DataSelector selector)
{
    return selector == SelectorPrecipitation ? 1 : scrollStep(displayLength);
}

namespace {
// The smallest step worth a label, by quantity and unit: whole degrees, hectopascals, km/h;
// finer steps where the unit is large.
float finestStep(DataSelector selector, int units)
{
    // One inHg is about 34 hPa and one inch 25.4 mm, so whole steps in those units would be far
    // too coarse. The codes are those unitName() spells out.
    switch (selector) {
    case SelectorPressure:
        return units == 0 || units == 4 ? 1.0f : 0.02f;
    case SelectorPrecipitation:
    case SelectorCumulativePrecipitation:
        return units == 0 ? 0.5f : 0.02f;
    case SelectorWindspeed:
        return units == 3 ? 0.5f : 1.0f;
    default:
        return 1.0f;
    }
}

// The next step of the series 1, 2, 5, 10, 20, 50 ...
double nextStep(double step)
{
    // The small addition keeps a power of ten in its own decade when log10 lands just below a
    // whole number. 0.02 gives power 0.01 and mantissa 2, so the next step is 0.05.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = std::round(step / power);
    return (mantissa < 2 ? 2 : mantissa < 5 ? 5 : 10) * power;
}

// The first step of the series at least as large as finest.
double firstStep(double finest)
{
    // Starts at the power of ten at or below finest and climbs: for 0.5 it goes 0.1, 0.2, 0.5.
    // finest has to be above 0 for the logarithm.
    double step = std::pow(10.0, std::floor(std::log10(finest)));
    while (step < finest * (1 - 1e-6))
        step = nextStep(step);
    return step;
}
}   // namespace

AxisRange sensibleRange(float maximum, float minimum, DataSelector selector, int units)
{
    if (selector == SelectorRH)
        return {0, 100, 20};
    if (!(maximum >= minimum)) {
        maximum = 1;
        minimum = 0;
    }
    const double finest = finestStep(selector, units);
    const bool fromZero = selector == SelectorWindspeed || selector == SelectorPrecipitation ||
                          selector == SelectorCumulativePrecipitation;
    double lo = fromZero ? 0.0 : double(minimum);
    double hi = std::max(double(maximum), lo);
    if (fromZero) {
        // With no rain in mm/h finest is 0.5, so the axis runs from 0 to 2.
        hi = std::max(hi, 4 * finest);   // no rain or calm: a low axis, not a tall one
    } else if (hi - lo < 2 * finest) {
        // A flat line sits in the middle of a small range.
        const double middle = (hi + lo) / 2;
        // Four finest steps in all: a steady 1013 hPa gets 1011 to 1015 with a tick at each whole
        // number.
        lo = middle - 2 * finest;
        hi = middle + 2 * finest;
    }
    // The finest step that leaves at most six intervals.
    double step = firstStep(finest);
    const auto intervals = [&](double s) {
        // Counts the intervals after rounding both ends outwards. The 1e-6 keeps a bound that
        // already sits on a tick from being pushed out a whole step by rounding error.
        return std::ceil(hi / s - 1e-6) - std::floor(lo / s + 1e-6);
    };
    // Temperatures from 3.2 to 17.8 need 15 intervals at step 1 and 8 at step 2, but 4 at step 5,
    // which gives an axis from 0 to 20.
    while (intervals(step) > 6)
        step = nextStep(step);
    const double low = std::floor(lo / step + 1e-6) * step;
    // At least one step high, so that tickY() and axisLabels() never divide by zero on this range.
    const double high = std::max(std::ceil(hi / step - 1e-6) * step, low + step);
    return {float(low), float(high), float(step)};
}

std::optional<float> filterLimit(float f)
{
    // Falls from 3 at f = 0 to 0 at f = 1; 0.5 gives 1.5. Near 0 there is no limit at all, and the
    // floor of 0.07 lets the line still move at full smoothing.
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

QString unitName(DataSelector selector, int units)
{
    switch (selector) {
    case SelectorTemperature:
    case SelectorDewpoint:
    case SelectorWindchill:
        return units == 0 ? QStringLiteral("\u00b0C") : QStringLiteral("\u00b0F");
    case SelectorPressure:
        return units == 0   ? QStringLiteral("mbar")
               : units == 4 ? QStringLiteral("hPa")
                            : QStringLiteral("inHg");
    case SelectorWindspeed:
        switch (units) {
        case 1:
            return QStringLiteral("mph");
        case 2:
            return QStringLiteral("knots");
        case 3:
            return QStringLiteral("m/s");
        default:
            return QStringLiteral("km/h");
        }
    case SelectorPrecipitation:
        return units == 0 ? QStringLiteral("mm/h") : QStringLiteral("in/h");
    case SelectorCumulativePrecipitation:
        return units == 0 ? QStringLiteral("mm") : QStringLiteral("in");
    case SelectorRH:
        return QStringLiteral("%");
    default:
        return {};
    }
}

QString quantityName(DataSelector selector)
{
    switch (selector) {
    case SelectorTemperature:
        return L("Temperature");
    case SelectorDewpoint:
        return L("Dew Point");
    case SelectorWindchill:
        return L("Wind Chill");
    case SelectorPressure:
        return L("Pressure");
    case SelectorWindspeed:
        return L("Wind Speed");
    case SelectorWinddirection:
        return L("Wind Direction");
    case SelectorPrecipitation:
        return L("Precipitation");
    case SelectorCumulativePrecipitation:
        return L("Daily Precipitation");
    case SelectorRH:
        return L("Relative Humidity");
    default:
        return {};
    }
}

QString title(DataSelector selector, int units)
{
    const QString unit = unitName(selector, units);
    // A quantity without a unit, such as wind direction, gets its bare name instead of empty
    // brackets.
    return unit.isEmpty() ? quantityName(selector)
                          : QStringLiteral("%1 (%2)").arg(quantityName(selector), unit);
}

double tickY(AxisRange range, double h, float value)
{
    // Leaves 14 free at the bottom and at the top: with h = 200, lo sits at 14 and hi at 186.
    // Values outside the range are not clamped, hi may be below lo, but the two must differ.
    return 14 + double(value - range.lo) * (h - 28) / double(range.hi - range.lo);
}

QString valueText(DataSelector selector, float value, float step)
{
    if (selector == SelectorWinddirection)
        return NivoFormat::format(QStringLiteral("%03.0f\u00b0"), {double(value)});
    const float size = std::abs(step);
    // Just enough decimals to tell neighbouring ticks apart: step 5 writes none, 0.5 one, 0.02
    // two.
    const int decimals = size >= 1 || size == 0 ? 0 : size >= 0.1f ? 1 : 2;
    return QString::number(double(value), 'f', decimals);
}

std::vector<AxisLabel> axisLabels(DataSelector selector, int, AxisRange range, double h)
{
    std::vector<AxisLabel> labels;
    if (range.step == 0 || range.hi == range.lo)
        return labels;
    // Rounded because float steps such as 0.02 seldom divide the range exactly. A range that runs
    // downwards has a negative step, so the count is still positive.
    const int count = int(std::lround((range.hi - range.lo) / range.step));
    // Bottom to top for an axis falling from 360 to 0 degrees: 270 is W, 180 is S, 90 is E.
    static const char *const compass[5] = {"N", "W", "S", "E", "N"};
    // The cap holds the list to 21 labels if the step is tiny against the range.
    for (int k = 0; k <= count && k <= 20; ++k) {
        const float value = range.lo + float(k) * range.step;
        const QString text = selector == SelectorWinddirection && count == 4
                                 ? QString::fromLatin1(compass[k])
                                 : valueText(selector, value, range.step);
        labels.push_back({text, 14 + (h - 28) * double(k) / double(std::max(count, 1))});
    }
    return labels;
}

namespace {
// Where a time falls across the graph: the newest slot at the right edge, the oldest shown
// (length slots back) at the left margin.
double xOfTime(const QDateTime &at, const QDateTime &newest, double width, unsigned length)
{
    // A slot is 900 seconds. At 0 slots back x is the width, at length slots back it is
    // leftMargin.
    const double slotsBack = double(at.secsTo(newest)) / 900.0;
    return width - slotsBack * (width - leftMargin) / double(length);
}

// The hours between labelled ticks of a one-day graph: as many as fit.
int hourStep(double width)
{
    const double perHour = (width - leftMargin) / 24.0;
    // Each step divides 24, so the labels fall on the same hours every day and include midnight.
    // At width 994 an hour takes 40, so 1 is too tight for 48 and 2 is chosen.
    for (const int step : {1, 2, 3, 6, 12})
        if (step * perHour >= 48)
            return step;
    return 24;
}

// The days between date labels of a longer graph.
int dayStep(double perDay, double room)
{
    for (const int step : {1, 2, 7, 14, 28})
        if (step * perDay >= room)
            return step;
    return 56;
}
}   // namespace

std::vector<TimeTick> timeTicks(int scaleDays, const QDateTime &newestSlot, double width,
                                unsigned length)
{
    std::vector<TimeTick> ticks;
    // A zero length would divide by zero in xOfTime(), and a width of 44 or less leaves no room
    // beside the axis labels.
    if (!newestSlot.isValid() || length == 0 || width <= leftMargin + 10)
        return ticks;
    // In wall time, as the slots count it: every day has 96 of them, clock changes or not.
    const QDateTime newest(newestSlot.date(), newestSlot.time(), Qt::UTC);
    const QDateTime oldest = newest.addSecs(-qint64(length) * 900);
    const QLocale locale;
    if (scaleDays <= 1) {
        const int step = hourStep(width);
        QDateTime at(oldest.date(), QTime(oldest.time().hour(), 0), Qt::UTC);
        for (; at <= newest; at = at.addSecs(3600)) {
            // The walk starts at the full hour at or before the oldest slot, which may lie left of
            // the margin; 10:15 starts at 10:00 and skips it.
            if (at < oldest)
                continue;
            const int hour = at.time().hour();
            const bool midnight = hour == 0;
            if (!midnight && hour % step != 0)
                continue;
            // The day begins: its date instead of 00:00.
            const QString text = midnight ? locale.toString(at, QStringLiteral("ddd d MMM"))
                                          : locale.toString(at, QStringLiteral("HH:mm"));
            ticks.push_back({xOfTime(at, newest, width, length), text, midnight});
        }
        return ticks;
    }
    const double perDay = (width - leftMargin) * 96.0 / double(length);
    // Labels with a weekday need 80 per day, plain dates 46 per step. At width 994, 7 days give
    // about 137 a day and carry weekdays; 28 days give about 34 and label every second day.
    const bool weekday = dayStep(perDay, 80) == 1;
    const int step = weekday ? 1 : dayStep(perDay, 46);
    const QString format = weekday ? QStringLiteral("ddd d MMM") : QStringLiteral("d MMM");
    // Weekly labels fall on Mondays, the others count from the oldest midnight.
    QDate day = oldest.date().addDays(1);
    int counted = 0;
    for (; QDateTime(day, QTime(0, 0), Qt::UTC) <= newest; day = day.addDays(1)) {
        const QDateTime at(day, QTime(0, 0), Qt::UTC);
        // Steps of 7 and more are tied to the calendar, so weekly labels stay on their Mondays
        // while the graph scrolls. For 14 the week number has to be even, for 28 divisible by 4.
        const bool labelled = step % 7 == 0
                                  ? day.dayOfWeek() == 1 && (day.weekNumber() % (step / 7)) == 0
                                  : counted % step == 0;
        ++counted;
        // Each midnight gets its line; the ones between labels have an empty text.
        ticks.push_back({xOfTime(at, newest, width, length),
                         labelled ? locale.toString(at, format) : QString(), true});
    }
    return ticks;
}

}   // namespace GraphRules
