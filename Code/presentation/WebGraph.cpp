#include "WebGraph.h"

#include "GraphSamples.h"
#include "NivoGraph.h"

namespace WebGraph {

QByteArray webGraphViewDraw(GraphSamples *samples, DataSelector selector, int location, QSize size)
{
    NivoGraph graph;
    graph.initWithController(samples, nullptr, selector, location);
    graph.setScrollIndex(0, false);
    graph.set_display_length();
    return graph.getAsJPEG(size);
}

}   // namespace WebGraph
