#include "WideLines.h"
#include "ParallelRun.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {
// Fewer segments than this are drawn at once on the painting thread: a thread costs more.
constexpr qsizetype segmentsWorthAThread = 200;
// Rows laid over the picture at a time: the raster engine hands bigger batches to its thread
// pool, and waking it costs more than the blend.
constexpr int rowsAtOnce = 64;

// A layer holds a run of a place's segments, so that a long line is shared out over several.
constexpr qsizetype segmentsPerLayer = 300;
constexpr qsizetype layersPerPlace = 3;

}   // namespace

struct WideLines::Layer
{
    std::vector<Stroke> strokes;
    QRect box;      // on the device
    QImage image;   // the box's size or bigger, its box at the top left
};

namespace {
using Layer = WideLines::Layer;

// A place's strokes cut into runs of about the same number of segments, in drawing order.
std::vector<std::vector<WideLines::Stroke>> runsOf(const std::vector<WideLines::Stroke> &strokes)
{
    qsizetype total = 0;
    for (const WideLines::Stroke &stroke : strokes)
        total += stroke.segments.size();
    const qsizetype runs = std::clamp<qsizetype>(total / segmentsPerLayer, 1, layersPerPlace);
    const qsizetype perRun = (total + runs - 1) / runs;
    std::vector<std::vector<WideLines::Stroke>> cut(1);
    qsizetype inRun = 0;
    for (const WideLines::Stroke &stroke : strokes) {
        for (qsizetype from = 0; from < stroke.segments.size();) {
            if (inRun == perRun) {
                cut.emplace_back();
                inRun = 0;
            }
            const qsizetype taken = std::min(perRun - inRun, stroke.segments.size() - from);
            cut.back().push_back({stroke.pen, stroke.segments.mid(from, taken)});
            from += taken;
            inRun += taken;
        }
    }
    return cut;
}

QRectF boundsOf(const std::vector<WideLines::Stroke> &strokes)
{
    QRectF bounds;
    for (const WideLines::Stroke &stroke : strokes) {
        const qreal reach = stroke.pen.widthF() / 2 + 2;
        for (const QLineF &segment : stroke.segments)
            bounds |= QRectF(segment.p1(), segment.p2())
                          .normalized()
                          .adjusted(-reach, -reach, reach, reach);
    }
    return bounds;
}

void paintLayer(Layer *layer, const QPointF &toDevice)
{
    // A picture kept from the paint before is used again where it is big enough: a new one
    // each time is memory the system maps and clears, and unmaps again, stopping every
    // thread of the program to do so.
    const QSize size = layer->box.size();
    QImage &image = layer->image;
    if (image.width() < size.width() || image.height() < size.height())
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < size.height(); ++row)
        std::memset(image.scanLine(row), 0, size_t(size.width()) * sizeof(QRgb));
    QPainter painter(&image);
    painter.setClipRect(QRect(QPoint(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(toDevice - QPointF(layer->box.topLeft()));
    for (const WideLines::Stroke &stroke : layer->strokes) {
        painter.setPen(stroke.pen);
        painter.drawLines(stroke.segments);
    }
}
}   // namespace

void WideLines::keep(std::vector<Layer> &layers)
{
    keptImages.resize(std::max(keptImages.size(), layers.size()));
    for (size_t k = 0; k < layers.size(); ++k)
        keptImages[k] = std::move(layers[k].image);
}

void WideLines::clear()
{
    for (std::vector<Stroke> &strokes : places)
        strokes.clear();
}

void WideLines::drawInOrder(QPainter *painter) const
{
    for (const std::vector<Stroke> &strokes : places) {
        for (const Stroke &stroke : strokes) {
            painter->setPen(stroke.pen);
            painter->drawLines(stroke.segments);
        }
    }
}

void WideLines::draw(QPainter *painter, const std::function<void()> &under)
{
    int busy = 0;
    for (const std::vector<Stroke> &strokes : places) {
        qsizetype count = 0;
        for (const Stroke &stroke : strokes)
            count += stroke.segments.size();
        busy += count >= segmentsWorthAThread ? 1 : 0;
    }
    // Layers need a picture in memory and whole-pixel offsets to it; anything else (a printer,
    // a scaled painter) is drawn directly.
    const QTransform toDevice = painter->deviceTransform();
    const QPointF offset(toDevice.dx(), toDevice.dy());
    const bool layered = busy >= 2 && painter->paintEngine()->type() == QPaintEngine::Raster &&
                         toDevice.type() <= QTransform::TxTranslate &&
                         offset == QPointF(std::round(offset.x()), std::round(offset.y()));
    if (!layered) {
        if (under)
            under();
        drawInOrder(painter);
        clear();
        return;
    }

    // The device's own size is no bound: a widget paints at an offset into its window's
    // picture. Without a clip of the painter's, what falls outside the picture is cut off
    // when the layers are laid over it.
    const std::optional<QRect> area =
        painter->hasClipping()
            ? std::optional(toDevice.mapRect(painter->clipBoundingRect()).toAlignedRect())
            : std::nullopt;
    // Laid over the picture in this order: the places in turn, each place's runs in turn.
    std::vector<Layer> layers;
    for (const std::vector<Stroke> &strokes : places) {
        for (std::vector<Stroke> &run : runsOf(strokes)) {
            Layer layer;
            layer.box = toDevice.mapRect(boundsOf(run)).toAlignedRect();
            if (area)
                layer.box &= *area;
            layer.strokes = std::move(run);
            if (!layer.box.isEmpty())
                layers.push_back(std::move(layer));
        }
    }
    for (size_t k = 0; k < layers.size() && k < keptImages.size(); ++k)
        layers[k].image = std::move(keptImages[k]);
    std::vector<std::function<void()>> work;
    if (under)
        work.push_back(under);   // the first task runs on this thread, the painter's
    for (Layer &layer : layers)
        work.push_back([&layer, offset] { paintLayer(&layer, offset); });
    ParallelRun::together(work);

    for (const Layer &layer : layers) {
        if (layer.image.isNull())
            continue;
        const QPointF at = QPointF(layer.box.topLeft()) - offset;
        for (int row = 0; row < layer.box.height(); row += rowsAtOnce) {
            const int rows = std::min(rowsAtOnce, layer.box.height() - row);
            painter->drawImage(QRectF(at.x(), at.y() + row, layer.box.width(), rows), layer.image,
                               QRectF(0, row, layer.box.width(), rows));
        }
    }
    keep(layers);
    clear();
}
