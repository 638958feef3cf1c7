#pragma once
#include "datastore/DataSelector.h"

#include <QDateTime>
#include <QList>
#include <QSizeF>

class GraphControl;
class GraphSamples;
class QPainter;
class QPrinter;

// Prints graphs at the span and scroll position on screen, each filling a landscape page of its
// own under its title (with the unit) and period, the places' legend and the printing time
// underneath. The document is named after the graphs unless the printer has a name already.
namespace GraphPrinter {
// One page in points, its top left at the painter's origin.
void drawPage(QPainter *painter, const QSizeF &page, DataSelector selector, GraphSamples *samples,
              GraphControl *control, const QDateTime &printedAt);
bool print(QPrinter *printer, const QList<DataSelector> &selectors, GraphSamples *samples,
           GraphControl *control, const QDateTime &printedAt = QDateTime::currentDateTime());
}   // namespace GraphPrinter
