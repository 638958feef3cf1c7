#pragma once
#include <QDateTime>
#include <QSizeF>

class QPainter;

// The line under a printed graph: the colour and name of each place in use, and when it was
// printed.
namespace PrintLegend {
void draw(QPainter *painter, const QSizeF &size, const QDateTime &printedAt);
}
