#include "GraphPrinter.h"

#include "presentation/GraphControl.h"
#include "presentation/NivoGraph.h"
#include "presentation/PrintLegend.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace GraphPrinter {

bool print(QPrinter *printer, const QList<DataSelector> &selectors, GraphSamples *samples,
           GraphControl *control, const QDateTime &printedAt)
{
    if (selectors.isEmpty())
        return true;
    printer->setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const double toDevice = printer->resolution() / 72.0;
    for (qsizetype k = 0; k < selectors.size(); ++k) {
        if (k > 0 && !printer->newPage())
            return false;
        // The page in points; its layout counts from the bottom left of the printable area.
        const QRectF page = printer->pageRect(QPrinter::Point);
        const double w = std::trunc(page.width());
        const double h = std::trunc(page.height());
        const double graphHeight = std::trunc(h * 0.9) - 50;
        painter.save();
        painter.scale(toDevice, toDevice);

        painter.save();
        painter.translate(1, h - 10 - 30);
        PrintLegend::draw(&painter, QSizeF(w - 2, 30), printedAt);
        painter.restore();

        NivoGraph graph;
        graph.initWithController(samples, control, selectors[k], NivoGraph::onScreen);
        graph.setScrollIndex(0, false);
        graph.set_display_length();
        painter.translate(1, h - 50 - graphHeight);
        graph.draw(&painter, QSizeF(w - 2, graphHeight));
        painter.restore();
    }
    return painter.end();
}

}   // namespace GraphPrinter
