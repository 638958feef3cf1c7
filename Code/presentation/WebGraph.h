#pragma once
#include "datastore/DataSelector.h"

#include <QByteArray>
#include <QSize>

class GraphSamples;

namespace WebGraph {
constexpr QSize defaultSize{600, 300};
// The picture of one quantity for one place (0-2) over the stored span up to now, as the web
// pages show it: JPEG data.
QByteArray webGraphViewDraw(GraphSamples *samples, DataSelector selector, int location,
                            QSize size = defaultSize);
}   // namespace WebGraph
