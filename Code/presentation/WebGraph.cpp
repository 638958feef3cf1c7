/*
 * Builds a short-lived NivoGraph for each call, with no control attached, sets its scroll index
 * and length, and returns the drawing as JPEG bytes.
 */
#include "WebGraph.h"

#include "GraphSamples.h"
#include "NivoGraph.h"

#include <QBuffer>
#include <QImage>

namespace WebGraph {

QByteArray webGraphViewDraw(GraphSamples *samples, DataSelector selector, int location, QSize size)
{
    NivoGraph graph;
    graph.initWithController(samples, nullptr, selector, location);
    graph.setScrollIndex(0, false);
    // The length comes from the stored span here, whereas sitePicture() gets it from its caller.
    graph.set_display_length();
    return graph.getAsJPEG(size);
}

QByteArray sitePicture(GraphSamples *samples, DataSelector selector, int location, unsigned length)
{
    NivoGraph graph;
    graph.initWithController(samples, nullptr, selector, location);
    graph.setScrollIndex(0, false);
    graph.setDisplayLength(length);
    QFont font = graph.font();
    // This size is in layout points: at 10/3 pixels a point, 11 becomes about 37 pixels.
    font.setPixelSize(11);
    graph.set_font(font);
    const QImage image = graph.render(siteLayout, sitePixelsPerPoint);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Flat colours and thin lines: above 90 the file grows much and the picture hardly.
    image.save(&buffer, "JPEG", 90);
    return data;
}

}   // namespace WebGraph
