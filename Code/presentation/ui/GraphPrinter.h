#pragma once
#include "datastore/DataSelector.h"

#include <QDateTime>
#include <QList>

class GraphControl;
class GraphSamples;
class QPrinter;

// Prints graphs at the span and scroll position on screen, each on a landscape page of its own
// with the places' legend and the printing time underneath.
namespace GraphPrinter {
bool print(QPrinter *printer, const QList<DataSelector> &selectors, GraphSamples *samples,
           GraphControl *control, const QDateTime &printedAt = QDateTime::currentDateTime());
}
