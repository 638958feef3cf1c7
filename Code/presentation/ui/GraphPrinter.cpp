/*
 * Lays graphs out on paper, one to a page. print sets up the printer, opens the painter and scales
 * it from points to device pixels, then calls drawPage for each selector. drawPage builds a fresh
 * graph from the shared samples and control, and stacks heading, graph and legend from top to
 * bottom. Printer settings come before the painter begins, because the first page starts there.
 */
#include "GraphPrinter.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "presentation/GraphControl.h"
#include "presentation/GraphSamples.h"
#include "presentation/NivoGraph.h"
#include "presentation/PrintLegend.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace GraphPrinter {

namespace {
// The heading of a page: the graph's title with its unit, then the period it shows.
double drawHeading(QPainter *painter, double width, const QString &title, const QString &period)
{
    // Returns the height used, with a gap of 6 points, so that the caller can start the graph
    // below it. Texts too wide for the page are elided rather than wrapped, which keeps that
    // height independent of their length.
    QFont titleFont = QGuiApplication::font();
    titleFont.setPixelSize(18);   // in points: the painter is scaled to them
    titleFont.setBold(true);
    QFont periodFont = QGuiApplication::font();
    periodFont.setPixelSize(11);
    const QFontMetricsF titleMetrics(titleFont, painter->device());
    const QFontMetricsF periodMetrics(periodFont, painter->device());
    painter->save();
    painter->setPen(Qt::black);
    painter->setFont(titleFont);
    painter->drawText(QRectF(0, 0, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                      titleMetrics.elidedText(title, Qt::ElideRight, width));
    painter->setFont(periodFont);
    painter->drawText(QRectF(0, titleMetrics.height(), width, periodMetrics.height()),
                      Qt::AlignLeft | Qt::AlignTop,
                      periodMetrics.elidedText(period, Qt::ElideRight, width));
    painter->restore();
    return titleMetrics.height() + periodMetrics.height() + 6;
}

QString periodText(GraphSamples *samples, unsigned scroll, unsigned length)
{
    // No samples and no date at this scroll position end in the same text.
    const std::optional<QDateTime> newest = samples ? samples->scrolledDate(scroll) : std::nullopt;
    if (!newest)
        return L("No place in use");
    const QLocale locale;
    const QString format = QStringLiteral("ddd d MMM yyyy HH:mm");
    // Each step of length is 900 seconds, so 96 steps reach back 86400 seconds, one day. The cast
    // keeps the product signed: multiplied as unsigned, -900 would wrap to a huge positive number.
    return NivoFormat::format(L("From %@ to %@"),
                              {locale.toString(newest->addSecs(-900 * qint64(length)), format),
                               locale.toString(*newest, format)});
}
}   // namespace

void drawPage(QPainter *painter, const QSizeF &page, DataSelector selector, GraphSamples *samples,
              GraphControl *control, const QDateTime &printedAt)
{
    const double w = std::trunc(page.width());
    const double h = std::trunc(page.height());
    NivoGraph graph;
    graph.initWithController(samples, control, selector, NivoGraph::onScreen);
    graph.setScrollIndex(control ? control->getScrollIndex() : 0, false);
    graph.set_display_length();
    // The heading reads scroll position and length back from the graph, so it must follow the two
    // calls that set them.
    const double top = drawHeading(painter, w, graph.title(),
                                   periodText(samples, graph.scrollIndex(), graph.displayLength()));

    constexpr double legendHeight = 30;
    painter->save();
    painter->translate(0, top);
    // The graph gets what heading and legend leave: on a page 500 high with a heading of 40, 500 -
    // 40 - 30 - 6 = 424 points.
    graph.draw(painter, QSizeF(w, h - top - legendHeight - 6));
    painter->restore();

    painter->save();
    painter->translate(0, h - legendHeight);
    PrintLegend::draw(painter, QSizeF(w, legendHeight), printedAt);
    painter->restore();
}

bool print(QPrinter *printer, const QList<DataSelector> &selectors, GraphSamples *samples,
           GraphControl *control, const QDateTime &printedAt)
{
    if (selectors.isEmpty())
        return true;
    printer->setPageOrientation(QPageLayout::Landscape);
    if (printer->docName().isEmpty()) {
        // This graph is never drawn; it only supplies the title for the document name.
        NivoGraph first;
        first.initWithController(samples, control, selectors.first(), NivoGraph::onScreen);
        printer->setDocName(selectors.size() == 1
                                ? NivoFormat::format(L("Nivostat: %@"), {first.title()})
                                : L("Nivostat graphs"));
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    for (qsizetype k = 0; k < selectors.size(); ++k) {
        // begin has already opened the first page, so a new one is asked for only from the second
        // graph on.
        if (k > 0 && !printer->newPage())
            return false;
        // The printable area in points, from its top left.
        const QRectF page = printer->pageLayout().paintRect(QPageLayout::Point);
        const QRect device = printer->pageLayout().paintRectPixels(printer->resolution());
        painter.save();
        // Maps points to device pixels: 720 points printed over 6000 pixels give a factor of 8.33.
        // Save and restore around it keep the factors from multiplying from page to page.
        painter.scale(device.width() / page.width(), device.height() / page.height());
        drawPage(&painter, page.size(), selectors[k], samples, control, printedAt);
        painter.restore();
    }
    return painter.end();
}

}   // namespace GraphPrinter
