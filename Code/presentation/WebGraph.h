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

// The site's pictures: laid out in 360 x 180 points, about the width a phone shows them at and
// a little under the two columns of a wide screen, so that their text reads at about the page's
// small print there; drawn at 10/3 pixels a point (1200 x 600) for sharp screens.
constexpr QSize siteLayout{360, 180};
constexpr double sitePixelsPerPoint = 10.0 / 3;
// The picture over the length slots up to the newest, with the place's name beside the title.
QByteArray sitePicture(GraphSamples *samples, DataSelector selector, int location, unsigned length);
}   // namespace WebGraph
