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
constexpr int leftMargin = 20;   // the axis labels' column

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
};
// Whole-number bounds that split into four equal quarters; pressure in other units than mBar
// keeps its exact range. pressureUnits is the data manager's units type of pressure.
AxisRange sensibleRange(float maximum, float minimum, DataSelector selector, int pressureUnits);

// The largest step a smoothed line may take per plotted point, or none when f leaves the line
// as it is.
std::optional<float> filterLimit(float f);
// Black on a light background (any component above 0.8), else white.
QColor textColourFor(const QColor &background);

// Title of a graph in the chosen units (the data manager's units type of the quantity).
QString title(DataSelector selector, int units);
// The five axis labels, bottom to top, and their heights for a graph of height h.
struct AxisLabel
{
    QString text;
    double y = 0;
};
std::vector<AxisLabel> axisLabels(DataSelector selector, int units, AxisRange range, double h);

// Day lines: the midnights inside the span (n > 4 days) or the quarter points of one day.
std::vector<double> dayLines(int n, const QDateTime &scrolledDate, double width);
// Number of day lines drawn for a span: a one-day graph shows its quarters.
int dayLineCount(int scaleDays);

struct TimeLabel
{
    QString text;
    double x = 0;
};
// Labels along the bottom: hours for one day, dates for longer spans (none when too narrow).
std::vector<TimeLabel> timeLabels(int scaleDays, const QDateTime &scrolledDate, double width,
                                  const std::vector<double> &lines);

}   // namespace GraphRules
