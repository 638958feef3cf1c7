#pragma once
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPen>
#include <array>
#include <functional>
#include <vector>

class QPainter;

// The wide lines of a graph's places, kept until all are known and then drawn together. On a
// picture in memory, the lines are cut into runs of a few hundred segments, each run goes into
// a layer of its own on a thread of its own, and the layers are laid over the picture in
// drawing order: the raster engine takes several milliseconds for a place's wide anti-aliased
// line over a long span, and drawing the three one after another was most of a graph's
// drawing time.
class WideLines final
{
public:
    struct Stroke
    {
        QPen pen;
        QList<QLineF> segments;   // in the painter's coordinates
    };

    // The strokes of a place (0-2), in the order they are to be drawn.
    std::vector<Stroke> &place(int location) { return places[size_t(location)]; }
    void clear();
    // Draws everything kept, the places in order, and forgets it. under, when given, draws
    // what lies below the lines: on this thread, while the helpers draw the lines' layers.
    void draw(QPainter *painter, const std::function<void()> &under = {});

    struct Layer;

private:
    void drawInOrder(QPainter *painter) const;
    // The layers' pictures, for the next paint to draw in again.
    void keep(std::vector<Layer> &layers);

    std::array<std::vector<Stroke>, 3> places;
    std::vector<QImage> keptImages;
};
