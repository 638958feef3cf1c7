#pragma once
#include "datastore/DataSelector.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The numbers behind a graph's picture: span, plot step, axis range, smoothing, colours, texts
// and where the day lines and their labels go. Positions are in the graph's own coordinates:
// x from the left edge, y from the bottom edge.
namespace GraphRules {

constexpr int slotsPerDay = 96;
constexpr int leftMargin = 34;   // the axis labels' column

// The spans a graph can show, in days.
int clampedScale(qint64 scale);
unsigned displayLengthForScale(int scaleDays);   // slots spanned: 96 x days - 1
// The span slider: position 0 is the longest span, 4 a single day.
int scaleForSlider(int sliderValue);
int sliderForScale(int scaleDays);

// Every draw_step-th slot is plotted; precipitation rates always every slot.
int drawStep(unsigned displayLength, DataSelector selector);
// How far one scroll button moves (the same steps, whatever the quantity).
int scrollStep(unsigned displayLength);

struct AxisRange
{
    float lo = 0;
    float hi = 0;
    float step = 0;   // between labelled ticks; negative where the axis runs downwards
};
// Round bounds and a step of 1, 2 or 5 times a power of ten that hold the values in about
// four intervals; rain and wind start at 0, humidity is 0-100. units: the data manager's units
// type of the quantity.
AxisRange sensibleRange(float maximum, float minimum, DataSelector selector, int units);

// The largest step a smoothed line may take per plotted point, or none when f leaves the line
// as it is.
std::optional<float> filterLimit(float f);
// Black on a light background (any component above 0.8), else white.
QColor textColourFor(const QColor &background);

// Title of a graph with its unit, "Temperature (\u00b0C)"; the unit alone ("hPa", "mm").
QString title(DataSelector selector, int units);
QString unitName(DataSelector selector, int units);
QString quantityName(DataSelector selector);
// A value as the axis writes it at that step (wind direction in degrees).
QString valueText(DataSelector selector, float value, float step);
// Height of a value above the bottom edge in a graph of height h.
double tickY(AxisRange range, double h, float value);
// A label at each tick of the range, bottom to top, at the tick's height.
struct AxisLabel
{
    QString text;
    double y = 0;
};
std::vector<AxisLabel> axisLabels(DataSelector selector, int units, AxisRange range, double h);

// The vertical lines along the time axis and their labels: round hours of a one-day graph
// (midnight labelled with its date), midnights of a longer one with their dates at a step
// that fits. The newest slot (newest) is at the right edge, length slots back at the left
// margin.
struct TimeTick
{
    double x = 0;
    QString text;           // empty: a line without label
    bool dayLine = false;   // a midnight
};
std::vector<TimeTick> timeTicks(int scaleDays, const QDateTime &newest, double width,
                                unsigned length);

}   // namespace GraphRules
