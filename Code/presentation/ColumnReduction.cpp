/*
 * Thins a polyline before it is drawn by grouping neighbouring points that fall in the same device
 * pixel column. reduce maps the points through toDevice to find the columns, and keepColumn picks
 * from each group. The original points are returned, not the mapped ones, so the caller draws with
 * the same transform.
 */
#include "ColumnReduction.h"

#include <algorithm>
#include <cmath>

namespace ColumnReduction {

namespace {
// Appends the kept points of points[begin, end), all in one column.
void keepColumn(const std::vector<QPointF> &points, const std::vector<double> &deviceY,
                size_t begin, size_t end, std::vector<QPointF> &kept)
{
    size_t low = begin;
    size_t high = begin;
    for (size_t k = begin + 1; k < end; ++k) {
        if (deviceY[k] < deviceY[low])
            low = k;
        if (deviceY[k] > deviceY[high])
            high = k;
    }
    // Indexes in ascending order, so equal ones are neighbours and comparing with the previous
    // pick drops repeats. Device heights 5, 5, 9, 2 give 0, 2, 3, 3 and keep three points.
    size_t picks[4] = {begin, std::min(low, high), std::max(low, high), end - 1};
    size_t previous = end;
    for (const size_t pick : picks) {
        if (pick != previous)
            kept.push_back(points[pick]);
        previous = pick;
    }
}
}   // namespace

std::vector<QPointF> reduce(const std::vector<QPointF> &points, const QTransform &toDevice)
{
    std::vector<QPointF> kept;
    if (points.size() <= 4)
        return points;
    std::vector<double> column(points.size());
    std::vector<double> deviceY(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        const QPointF onDevice = toDevice.map(points[k]);
        column[k] = std::floor(onDevice.x());
        deviceY[k] = onDevice.y();
    }
    kept.reserve(points.size());
    size_t begin = 0;
    // Runs one step past the last point to close the final group.
    for (size_t k = 1; k <= points.size(); ++k) {
        if (k == points.size() || column[k] != column[begin]) {
            keepColumn(points, deviceY, begin, k, kept);
            begin = k;
        }
    }
    return kept;
}

}   // namespace ColumnReduction
