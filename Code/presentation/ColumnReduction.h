#pragma once
#include <QPointF>
#include <QTransform>
#include <vector>

// A line with several points to a device pixel column drawn with at most four there: the first,
// the lowest, the highest and the last, in their order. The pixels the line covers stay the same
// (a spike inside a column keeps its tip) while a wide pen strokes far fewer segments.
namespace ColumnReduction {

std::vector<QPointF> reduce(const std::vector<QPointF> &points, const QTransform &toDevice);

}   // namespace ColumnReduction
