#include "NivoGraph.h"
#include "GraphColours.h"

#include "ColumnReduction.h"
#include "GraphControl.h"
#include "GraphSamples.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "datastore/PeriodAggregates.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <algorithm>
#include <cmath>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

QColor settingsColour(ColourKeys keys, FloatKey alphaKey = {})
{
    QColor colour;
    colour.setRgbF(std::clamp(settings()->floatForKey(keys.red), 0.0f, 1.0f),
                   std::clamp(settings()->floatForKey(keys.green), 0.0f, 1.0f),
                   std::clamp(settings()->floatForKey(keys.blue), 0.0f, 1.0f),
                   alphaKey.isValid() ? std::clamp(settings()->floatForKey(alphaKey), 0.0f, 1.0f)
                                      : 1.0f);
    return colour;
}

QString locationName(int location)
{
    return settings()->stringForKey(Keys::Location.ofIndex(location));
}

// A dash pattern in points, as Qt takes it: in units of the pen's width.
QPen dashedPen(const QColor &colour, double width, std::initializer_list<double> pattern)
{
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    QList<qreal> dashes;
    for (const double length : pattern)
        dashes.append(length / width);
    pen.setDashPattern(dashes);
    return pen;
}

// The centre of the pixel row or column a coordinate falls in, so thin lines stay sharp.
double crisp(double v)
{
    return std::floor(v) + 0.5;
}
}   // namespace

// The graph's coordinates (origin at the bottom left, y upwards) on the painter's (origin at
// the top left, y downwards): the one place where the two meet.
struct NivoGraph::Canvas
{
    QPainter *painter;
    double w;
    double h;

    QPointF at(double x, double y) const { return {x, h - y}; }
    double qtY(double y) const { return h - y; }
};

NivoGraph::NivoGraph() : labelFont(QGuiApplication::font())
{
    // The layout leaves about eleven points for a line of text.
    labelFont.setPixelSize(10);
}

void NivoGraph::initWithController(GraphSamples *newSamples, GraphControl *newControl,
                                   DataSelector selector, int webGraph)
{
    samples = newSamples;
    control = newControl;
    data_type = selector;
    web_graph = webGraph;
}

void NivoGraph::set_display_length()
{
    display_length = GraphRules::displayLengthForScale(
        GraphRules::clampedScale(settings()->integerForKey(Keys::Scale)));
}

void NivoGraph::setScrollIndex(unsigned index, bool redraw)
{
    scroll_index = index;
    if (redraw)
        forceRedraw();
}

void NivoGraph::forceRedraw()
{
    if (redrawRequest)
        redrawRequest();
}

void NivoGraph::set_font(const QFont &newFont)
{
    labelFont = newFont;
    forceRedraw();
}

void NivoGraph::set_text_colour(const QColor &background)
{
    text_colour = GraphRules::textColourFor(background);
}

QImage NivoGraph::render(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QColor page = GraphColours::background(false);
    page.setAlphaF(1.0f);
    image.fill(page);
    QPainter painter(&image);
    draw(&painter, QSizeF(size));
    return image;
}

QImage NivoGraph::render(const QSize &layout, double pixelsPerPoint)
{
    QImage image((QSizeF(layout) * pixelsPerPoint).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    draw(&painter, QSizeF(layout));
    return image;
}

QByteArray NivoGraph::getAsJPEG(const QSize &size)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    render(size).save(&buffer, "JPEG", 100);
    return data;
}

void NivoGraph::draw(QPainter *painter, const QSizeF &size)
{
    Canvas canvas{painter, std::floor(size.width()), std::floor(size.height())};
    texts.clear();
    day_lines.clear();
    plotted.clear();
    wideLines.clear();
    lines_drawn = 0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setClipRect(QRectF(0, 0, canvas.w, canvas.h));
    painter->setFont(labelFont);
    // Printed or written to a PDF: white paper unless the person chose a background.
    onPaper = dynamic_cast<QPagedPaintDevice *>(painter->device()) != nullptr;
    backgroundShown = GraphColours::background(onPaper);

    if (!forWeb() && control)
        scroll_index = control->getScrollIndex();
    else if (forWeb())
        scroll_index = 0;
    draw_step = GraphRules::drawStep(display_length, data_type);
    if (!forWeb() && samples)
        samples->prepare(scroll_index, display_length);

    // On screen the graph's background goes on twice, here and in draw_graph_bg(), which
    // follows in every case: both coats are laid there as one.
    backgroundPending = !forWeb();
    // Where every line of the places is wide (so kept, not drawn, as the places are gone
    // through), the grid below them is drawn while helper threads draw the lines.
    gridWithTheLines = !forWeb() && painter->paintEngine()->type() == QPaintEngine::Raster &&
                       settings()->floatForKey(Keys::graphLineWidth) > 1;
    gridPending = false;
    if (forWeb()) {
        QColor first;
        first.setRgbF(0.512261f, 0.323978f, 0.864253f, 0.154762f);
        fillBackground(canvas, first);
    }

    if (forWeb()) {
        if (GraphSamples::isLocationInUse(web_graph))
            actual_redraw_graph_single(canvas, true, web_graph);
    } else {
        for (int location = 0; location < 3; ++location) {
            if (!GraphSamples::isLocationInUse(location) ||
                !settings()->boolForKey(Keys::showGraph.ofIndex(location)))
                continue;
            actual_redraw_graph_single(canvas, lines_drawn == 0, location);
        }
    }
    wideLines.draw(painter, [this, &canvas] {
        if (gridPending)
            draw_graph_bg(canvas);
        gridPending = false;
    });
    if (lines_drawn == 0) {
        draw_graph_bg(canvas);
        if (forWeb())
            webShowNotInUse(canvas);
        else
            draw_key(canvas, false);
    } else {
        draw_key(canvas, true);
        if (!hasReadingsInView())
            drawCentred(canvas, canvas.h / 2 + 4, L("No readings in this period"));
    }
    painter->restore();
}

void NivoGraph::fillBackground(Canvas &canvas, const QColor &colour)
{
    QPainter *p = canvas.painter;
    // In bands: a see-through colour over the whole picture in one go is a batch big enough
    // for the raster engine's thread pool, which costs more to wake than the fill.
    constexpr double band = 64;
    for (double y = 0; y < canvas.h; y += band)
        p->fillRect(QRectF(0, y, canvas.w, std::min(band, canvas.h - y)), colour);
    p->setPen(QPen(Qt::gray, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(0.5, 0.5, canvas.w - 1, canvas.h - 1));
    set_text_colour(colour);
}

void NivoGraph::draw_graph_bg(Canvas &canvas)
{
    const QColor colour = backgroundShown;
    if (backgroundPending) {
        // Two coats of a see-through colour are one coat of that colour, less see-through.
        QColor twice = colour;
        const double clear = 1.0 - colour.alphaF();
        twice.setAlphaF(float(1.0 - clear * clear));
        fillBackground(canvas, twice);
        backgroundPending = false;
    } else {
        fillBackground(canvas, colour);
    }
    QPainter *p = canvas.painter;
    p->setPen(dashedPen(gridColour(), 1.0, {1.0, 1.0}));
    const GraphRules::AxisRange range = axisRange(forWeb());
    const int units = samples ? samples->unitsOf(data_type) : 0;
    for (const GraphRules::AxisLabel &tick :
         GraphRules::axisLabels(data_type, units, range, canvas.h)) {
        const double row = crisp(canvas.qtY(tick.y));
        p->drawLine(QPointF(GraphRules::leftMargin, row), QPointF(canvas.w, row));
    }
    draw_vlines(canvas);
}

void NivoGraph::draw_vlines(Canvas &canvas)
{
    // The span in days, as set_display_length() gives it or the web picture chose.
    const int scale = GraphRules::clampedScale(int((display_length + 1) / GraphRules::slotsPerDay));
    const std::optional<QDateTime> date =
        samples ? samples->scrolledDate(scroll_index) : std::nullopt;
    ticks = date ? GraphRules::timeTicks(scale, *date, canvas.w, display_length)
                 : std::vector<GraphRules::TimeTick>();
    draw_day_lines(canvas);
    draw_time_labels(canvas);
}

void NivoGraph::draw_day_lines(Canvas &canvas)
{
    day_lines.clear();
    QPainter *p = canvas.painter;
    const QPen hourPen = dashedPen(gridColour(), 0.5, {1.0, 2.0});
    const QPen dayPen = dashedPen(text_colour, 0.75, {1.0, 1.0});
    for (const GraphRules::TimeTick &tick : ticks) {
        if (tick.dayLine)
            day_lines.push_back(tick.x);
        p->setPen(tick.dayLine ? dayPen : hourPen);
        p->drawLine(canvas.at(crisp(tick.x), 12), canvas.at(crisp(tick.x), canvas.h - 14));
    }
}

void NivoGraph::draw_time_labels(Canvas &canvas)
{
    double previousRight = -1e9;
    for (const GraphRules::TimeTick &tick : ticks) {
        if (tick.text.isEmpty())
            continue;
        // Centred under its line, kept whole inside the graph and clear of the one before.
        const double width = advanceOf(canvas.painter, tick.text);
        const double x =
            std::clamp(tick.x - width / 2, GraphRules::leftMargin + 1.0, canvas.w - 2 - width);
        if (x < previousRight + 6)
            continue;
        drawText(canvas, x, 0, tick.text);
        previousRight = x + width;
    }
}

QColor NivoGraph::gridColour() const
{
    QColor grid = text_colour;
    grid.setAlphaF(0.45f);
    return grid;
}

int NivoGraph::firstCode(int location) const
{
    return samples ? samples->newestCode(location) : int(SampleVoid);
}

void NivoGraph::actual_redraw_graph_single(Canvas &canvas, bool wipe_bg, int location)
{
    const GraphSeries *series =
        samples ? samples->series(location, scroll_index, display_length) : nullptr;
    if (!series)
        return;
    if (wipe_bg && gridWithTheLines)
        gridPending = true;
    else if (wipe_bg)
        draw_graph_bg(canvas);
    if (data_type == SelectorCumulativePrecipitation)
        plot_graph_precip_cum(canvas, *series, location);
    else
        plot_graph(canvas, *series, location);
    ++lines_drawn;
}

namespace {
// The span of the values the line draws where nothing in view was measured but values stand in
// for readings (carried over from the last one): false when there are none either.
bool standInSpan(const GraphSeries &series, DataSelector selector, float *minimum, float *maximum)
{
    if (selector == SelectorCumulativePrecipitation)
        return false;
    const std::vector<float> &values = series.values[size_t(selector)];
    bool any = false;
    for (size_t k = 0; k < series.codes.size(); ++k) {
        if (GraphSeries::isGap(series.codes[k]))
            continue;
        *minimum = std::min(*minimum, values[k]);
        *maximum = std::max(*maximum, values[k]);
        any = true;
    }
    return any;
}

// Axes for a graph with nothing to show: a usual stretch of the quantity, in metric units.
std::pair<float, float> restingRange(DataSelector selector)
{
    switch (selector) {
    case SelectorTemperature:
    case SelectorDewpoint:
    case SelectorWindchill:
        return {0, 20};
    case SelectorPressure:
        return {990, 1030};
    case SelectorWindspeed:
        return {0, 20};
    case SelectorPrecipitation:
    case SelectorCumulativePrecipitation:
        return {0, 4};
    default:
        return {0, 100};
    }
}
}   // namespace

bool NivoGraph::hasReadingsInView()
{
    if (!samples)
        return false;
    for (int location = 0; location < 3; ++location) {
        if (!takesPart(location))
            continue;
        const GraphSeries *series = samples->series(location, scroll_index, display_length);
        if (series && series->readingsInView > 0)
            return true;
    }
    return false;
}

bool NivoGraph::takesPart(int location) const
{
    if (forWeb())
        return location == web_graph && GraphSamples::isLocationInUse(location);
    return GraphSamples::isLocationInUse(location) &&
           settings()->boolForKey(Keys::showGraph.ofIndex(location));
}

GraphRules::AxisRange NivoGraph::aggregateRange(DataSelector selector, bool web)
{
    float minimum = 100000;
    float maximum = -10000;
    bool measured = false;
    float standInMinimum = 100000;
    float standInMaximum = -10000;
    bool standIn = false;
    for (int location = 0; location < 3; ++location) {
        if (!GraphSamples::isLocationInUse(location))
            continue;
        if (!web && !settings()->boolForKey(Keys::showGraph.ofIndex(location)))
            continue;
        const GraphSeries *series =
            samples ? samples->series(location, scroll_index, display_length) : nullptr;
        if (!series)
            continue;
        if (series->readingsInView == 0) {
            standIn |= standInSpan(*series, selector, &standInMinimum, &standInMaximum);
            continue;
        }
        measured = true;
        maximum = std::max(maximum, PeriodAggregates::item(series->range, selector, true));
        if (selector == SelectorCumulativePrecipitation)
            maximum = std::max(maximum, series->dailyTotalPeak);
        minimum = std::min(minimum, PeriodAggregates::item(series->range, selector, false));
    }
    if (selector == SelectorWinddirection)
        return {360, 0, -90};
    if (!measured && standIn) {
        minimum = standInMinimum;
        maximum = standInMaximum;
    } else if (!measured) {
        const auto [low, high] = restingRange(selector);
        // Daily totals are in the units of the rate.
        const DataSelector units =
            selector == SelectorCumulativePrecipitation ? SelectorPrecipitation : selector;
        minimum = samples ? samples->convert(low, units) : low;
        maximum = samples ? samples->convert(high, units) : high;
    }
    const int units = samples ? samples->unitsOf(selector) : 0;
    return GraphRules::sensibleRange(maximum, minimum, selector, units);
}

GraphRules::AxisRange NivoGraph::axisRange(bool web)
{
    if ((data_type == SelectorTemperature || data_type == SelectorDewpoint) &&
        settings()->boolForKey(Keys::lockTempDew)) {
        const GraphRules::AxisRange temperature = aggregateRange(SelectorTemperature, web);
        const GraphRules::AxisRange dewpoint = aggregateRange(SelectorDewpoint, web);
        return GraphRules::sensibleRange(std::max(temperature.hi, dewpoint.hi),
                                         std::min(temperature.lo, dewpoint.lo), SelectorTemperature,
                                         samples ? samples->unitsOf(SelectorTemperature) : 0);
    }
    return aggregateRange(data_type, web);
}

namespace {
// The raster engine hands a batch of about a hundred spans or more to its thread pool; a wide
// anti-aliased segment over many pixels makes such a batch, and waking the pool costs far more
// than drawing it. Pieces of at most this many pixels stay on the painting thread.
constexpr double longestPiece = 24;

void appendInPieces(const QLineF &whole, QList<QLineF> &segments)
{
    const double extent = std::max(std::abs(whole.dx()), std::abs(whole.dy()));
    const int pieces = std::max(1, int(std::ceil(extent / longestPiece)));
    for (int n = 0; n < pieces; ++n)
        segments.append(
            QLineF(whole.pointAt(double(n) / pieces), whole.pointAt(double(n + 1) / pieces)));
}

// One line of a graph: a path stroked in pieces where the style changes.
class LineStyle
{
public:
    LineStyle(QPainter *target, int location, const QColor &background, double lineWidth,
              double height, std::vector<NivoGraph::PlottedPoint> *record,
              std::vector<WideLines::Stroke> *wide)
        : painter(target), colour(GraphColours::locationColour(location, background)),
          width(lineWidth), h(height), points(record), wideStrokes(wide)
    {
        const QColor chosen = settingsColour(Keys::missingDataColour);
        missingColour = settings()->boolForKey(Keys::useGraphColorCB) ? chosen : colour;
        styleMissing = settings()->integerForKey(Keys::missingDataStyle) != 0;
        pen = QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    }

    void add(const QPointF &point, int code)
    {
        const bool starts = path.elementCount() == 0;
        if (starts && afterGap) {
            // A piece after a gap takes the style of its own first point.
            pen = styleMissing && code != SampleReal
                      ? dashedPen(missingColour, width, {1.0, 2.0})
                      : QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            missing = styleMissing && code != SampleReal;
            previousCode = code;
        }
        afterGap = false;
        if (starts)
            path.moveTo(point);
        else
            path.lineTo(point);
        last = point;
        if (styleMissing && code != previousCode) {
            stroke();
            path.moveTo(point);
            if (previousCode == SampleReal)
                pen = dashedPen(missingColour, width, {1.0, 2.0});
            else
                pen = QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            missing = previousCode == SampleReal;
            previousCode = code;
        }
        points->push_back({QPointF(point.x(), h - point.y()), missing, starts});
        plotted = true;
    }
    // Nothing was measured here: the line stops and goes on at the next reading.
    void gap()
    {
        if (path.elementCount() > 0)
            stroke();
        afterGap = true;
    }
    void stroke()
    {
        if (width > 1 && painter->paintEngine()->type() == QPaintEngine::Raster) {
            // A wide line as separate segments: the raster engine fills a stroked path as one
            // polygon over the box the whole line covers, many times slower at every turn.
            // Several samples to a pixel column are first reduced to the few that shape it.
            std::vector<QPointF> line;
            line.reserve(size_t(path.elementCount()));
            for (int k = 0; k < path.elementCount(); ++k)
                line.push_back(path.elementAt(k));
            const QTransform toDevice = painter->deviceTransform();
            if (toDevice.type() <= QTransform::TxScale)
                line = ColumnReduction::reduce(line, toDevice);
            QList<QLineF> segments;
            segments.reserve(qsizetype(line.size()));
            for (size_t k = 1; k < line.size(); ++k)
                appendInPieces(QLineF(line[k - 1], line[k]), segments);
            wideStrokes->push_back({pen, std::move(segments)});
        } else {
            painter->strokePath(path, pen);
        }
        path = QPainterPath();
    }

    QPainter *painter;
    QColor colour;
    QColor missingColour;
    double width;
    double h;
    std::vector<NivoGraph::PlottedPoint> *points;
    std::vector<WideLines::Stroke> *wideStrokes;
    bool missing = false;
    bool styleMissing = false;
    bool afterGap = false;
    int previousCode = 0;
    bool plotted = false;
    QPointF last;
    QPen pen;
    QPainterPath path;
};
}   // namespace

void NivoGraph::plot_graph(Canvas &canvas, const GraphSeries &series, int location)
{
    const GraphRules::AxisRange range = axisRange(forWeb());
    const auto yOf = [&](float v) { return GraphRules::tickY(range, canvas.h, v); };
    const double spacing = (canvas.w - GraphRules::leftMargin) / double(display_length);
    const std::optional<float> limit =
        GraphRules::filterLimit(settings()->floatForKey(Keys::filter1));

    plotted.emplace_back();
    LineStyle line(canvas.painter, location, backgroundShown,
                   settings()->floatForKey(Keys::graphLineWidth), canvas.h, &plotted.back(),
                   &wideLines.place(location));
    line.previousCode = firstCode(location);
    const std::vector<float> &values = series.values[size_t(data_type)];
    long c = long(display_length);
    bool haveRemembered = false;
    float remembered = 0;
    bool reachesOldest = false;
    bool haveDirection = false;
    float lastDirection = 0;
    for (unsigned i = 0; i < display_length; i += unsigned(draw_step)) {
        const int code = series.codes[i];
        reachesOldest = !GraphSeries::isGap(code);
        if (GraphSeries::isGap(code)) {
            line.gap();
            haveRemembered = false;
            haveDirection = false;
            if (i > 0)
                c -= draw_step;
            continue;
        }
        float v = values[i];
        // Past north the direction jumps across the whole axis: the line breaks there.
        if (data_type == SelectorWinddirection && haveDirection &&
            std::abs(v - lastDirection) > 180)
            line.gap();
        haveDirection = true;
        lastDirection = v;
        if (limit && data_type != SelectorWinddirection) {
            if (haveRemembered) {
                if (v > remembered + *limit)
                    v = remembered + *limit;
                else if (v < remembered - *limit)
                    v = remembered - *limit;
            }
            remembered = v;
            haveRemembered = true;
        }
        line.add(canvas.at(GraphRules::leftMargin + double(c) * spacing, yOf(v)), code);
        c -= draw_step;
    }
    if (line.plotted && reachesOldest)
        line.path.lineTo(QPointF(GraphRules::leftMargin, line.last.y()));
    if (line.path.elementCount() > 0)
        line.stroke();
}

void NivoGraph::plot_graph_precip_cum(Canvas &canvas, const GraphSeries &series, int location)
{
    draw_step = 1;
    const GraphRules::AxisRange range = axisRange(forWeb());
    const double spacing = (canvas.w - GraphRules::leftMargin) / double(display_length);
    plotted.emplace_back();
    LineStyle line(canvas.painter, location, backgroundShown,
                   settings()->floatForKey(Keys::graphLineWidth), canvas.h, &plotted.back(),
                   &wideLines.place(location));
    line.previousCode = firstCode(location);
    const std::vector<float> &rates = series.values[SelectorPrecipitation];
    int slot = series.slotOfDayOfOldest;
    float total = 0;
    int t = 0;
    for (unsigned offset = display_length; offset >= 1; --offset, ++t) {
        if (slot > 95) {
            total = 0;
            slot = 0;
        }
        const int code = series.codes[offset];
        if (GraphSeries::isGap(code)) {
            line.gap();
            ++slot;
            continue;
        }
        if (code == SampleReal)
            total += rates[offset] * 0.25f;
        const double y = GraphRules::tickY(range, canvas.h, total);
        line.add(canvas.at(GraphRules::leftMargin + t * spacing, y), code);
        ++slot;
    }
    if (line.path.elementCount() > 0)
        line.stroke();
}

const NivoGraph::ShapedText *NivoGraph::shaped(QPainter *painter, const QString &text)
{
    // Kept for a picture in memory at whole pixels, where a prepared text draws the same
    // pixels as the painter's own drawText().
    const QTransform toDevice = painter->deviceTransform();
    if (painter->paintEngine()->type() != QPaintEngine::Raster ||
        toDevice.type() > QTransform::TxTranslate || toDevice.dx() != std::round(toDevice.dx()) ||
        toDevice.dy() != std::round(toDevice.dy()))
        return nullptr;
    if (shapedFont != labelFont || shapedDevice != painter->device()->devType()) {
        shapedTexts.clear();
        shapedFont = labelFont;
        shapedDevice = painter->device()->devType();
    }
    auto found = shapedTexts.find(text);
    if (found == shapedTexts.end()) {
        // The labels of a span come again on every paint; a new span brings new ones.
        if (shapedTexts.size() > 512)
            shapedTexts.clear();
        ShapedText entry;
        entry.glyphs.setText(text);
        entry.glyphs.setTextFormat(Qt::PlainText);
        entry.glyphs.prepare(QTransform(), labelFont);
        entry.advance = QFontMetricsF(labelFont, painter->device()).horizontalAdvance(text);
        found = shapedTexts.insert(text, entry);
    }
    return &found.value();
}

double NivoGraph::advanceOf(QPainter *painter, const QString &text)
{
    if (const ShapedText *entry = shaped(painter, text))
        return entry->advance;
    return QFontMetricsF(labelFont, painter->device()).horizontalAdvance(text);
}

void NivoGraph::drawText(Canvas &canvas, double x, double y, const QString &text)
{
    // The point is the bottom left of the text's line box, as the layout gives it.
    const QFontMetricsF metrics(labelFont, canvas.painter->device());
    const ShapedText *entry = shaped(canvas.painter, text);
    const double advance = entry ? entry->advance : metrics.horizontalAdvance(text);
    const QRectF box(x, canvas.qtY(y) - metrics.height(), advance, metrics.height());
    canvas.painter->setPen(text_colour);
    // Placed by its baseline: where the box puts it, without laying the text out in a box.
    if (entry)
        canvas.painter->drawStaticText(box.topLeft(), entry->glyphs);
    else
        canvas.painter->drawText(QPointF(x, box.top() + metrics.ascent()), text);
    texts.push_back({text, box, text_colour});
}

void NivoGraph::drawCentred(Canvas &canvas, double y, const QString &text)
{
    const double width = advanceOf(canvas.painter, text);
    drawText(canvas, std::max(GraphRules::leftMargin + 2.0, std::floor((canvas.w - width) / 2)), y,
             text);
}

void NivoGraph::draw_key(Canvas &canvas, bool show_values)
{
    const int units = samples ? samples->unitsOf(data_type) : 0;
    const QString heading = GraphRules::title(data_type, units);
    if (!show_values) {
        drawCentred(canvas, canvas.h - 13, heading);
        return;
    }
    // Left on the top line, so that the legend has the rest of it.
    drawText(canvas, GraphRules::leftMargin + 4, canvas.h - 13, heading);
    const QFontMetricsF metrics(labelFont, canvas.painter->device());
    for (const GraphRules::AxisLabel &label :
         GraphRules::axisLabels(data_type, units, axisRange(forWeb()), canvas.h)) {
        // Centred on its line, kept inside the plot's height.
        const double y =
            std::clamp(label.y - metrics.height() / 2 + 1, 1.0, canvas.h - metrics.height() - 1);
        drawText(canvas, 2, y, label.text);
    }
    draw_legend(canvas, heading);
}

void NivoGraph::draw_legend(Canvas &canvas, const QString &heading)
{
    legend.clear();
    for (int location = 0; location < 3; ++location) {
        if (takesPart(location) && samples &&
            samples->series(location, scroll_index, display_length))
            legend.push_back({locationName(location),
                              GraphColours::locationColour(location, backgroundShown), QString()});
    }
    // The town is enough to tell the places apart: "Glasgow" of "Glasgow, United Kingdom".
    const auto shortName = [](const QString &name) {
        const QString town = name.section(u',', 0, 0).trimmed();
        return town.isEmpty() ? name : town;
    };
    if (legend.empty())
        return;
    // On the title's line, right of the title: a short stroke in the place's colour and its
    // name, the names shortened to share the room there is.
    QPainter *p = canvas.painter;
    const QFontMetricsF metrics(labelFont, p->device());
    const double titleRight = GraphRules::leftMargin + 4 + advanceOf(p, heading) + 16;
    const double swatch = 14;
    const double room = canvas.w - 4 - titleRight;
    const double each = room / double(legend.size());
    if (each < swatch + 24)
        return;
    double x = titleRight;
    for (LegendEntry &entry : legend) {
        const QString name =
            metrics.elidedText(shortName(entry.name), Qt::ElideRight, each - swatch - 10);
        const double width = advanceOf(p, name);
        const double middle = canvas.qtY(canvas.h - 13) - metrics.height() / 2;
        QColor colour = entry.colour;
        colour.setAlphaF(1.0f);
        p->setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
        p->drawLine(QPointF(x, middle), QPointF(x + swatch - 3, middle));
        drawText(canvas, x + swatch, canvas.h - 13, name);
        texts.back().colour = text_colour;
        entry.shownName = name;
        x += swatch + width + 10;
    }
}

std::optional<NivoGraph::Reading> NivoGraph::readingAt(double x, const QSizeF &size)
{
    const double w = std::floor(size.width());
    if (!samples || x < GraphRules::leftMargin || x > w || display_length == 0)
        return std::nullopt;
    const double spacing = (w - GraphRules::leftMargin) / double(display_length);
    // The pointer's pixel is read at its middle; the rightmost pixel column holds the newest
    // point, however many slots share a pixel.
    const long offset = x >= w - 1 ? 0 : std::lround((w - (x + 0.5)) / spacing);
    if (offset < 0 || offset > long(display_length))
        return std::nullopt;
    const std::optional<QDateTime> at = samples->scrolledDate(scroll_index + unsigned(offset));
    if (!at)
        return std::nullopt;
    Reading reading;
    reading.time = *at;
    const int units = samples->unitsOf(data_type);
    const QString unit = GraphRules::unitName(data_type, units);
    const GraphRules::AxisRange range = axisRange(forWeb());
    for (int location = 0; location < 3; ++location) {
        if (!takesPart(location))
            continue;
        const GraphSeries *series = samples->series(location, scroll_index, display_length);
        if (!series)
            continue;
        QString value;
        const int code = series->codes[size_t(offset)];
        if (GraphSeries::isGap(code)) {
            value = L("no reading");
        } else {
            const float v = data_type == SelectorCumulativePrecipitation
                                ? dailyTotalAt(*series, offset)
                                : series->values[size_t(data_type)][size_t(offset)];
            value = GraphRules::valueText(data_type, v, range.step / 10);
            if (data_type != SelectorWinddirection)
                value +=
                    (unit == QStringLiteral("%") || unit.startsWith(u'\u00b0') ? "" : " ") + unit;
            if (code != SampleReal)
                value += QStringLiteral(" (") + L("estimated") + QStringLiteral(")");
        }
        reading.lines.append(QStringLiteral("%1: %2").arg(locationName(location), value));
    }
    if (reading.lines.isEmpty())
        return std::nullopt;
    const QLocale locale;
    reading.text = locale.toString(reading.time, QStringLiteral("ddd d MMM HH:mm")) +
                   QStringLiteral("\n") + reading.lines.join(u'\n');
    return reading;
}

float NivoGraph::dailyTotalAt(const GraphSeries &series, long offset) const
{
    // The day's running total up to that slot, as the daily graph draws it.
    int slot = series.slotOfDayOfOldest;
    float total = 0;
    for (long k = long(display_length); k >= offset && k >= 1; --k, ++slot) {
        if (slot > 95) {
            total = 0;
            slot = 0;
        }
        if (series.codes[size_t(k)] == SampleReal)
            total += series.values[SelectorPrecipitation][size_t(k)] * 0.25f;
    }
    return total;
}

QString NivoGraph::title() const
{
    return GraphRules::title(data_type, samples ? samples->unitsOf(data_type) : 0);
}

QString NivoGraph::describe(const QSizeF &size)
{
    if (!forWeb() && control)
        scroll_index = control->getScrollIndex();
    const std::optional<QDateTime> newest =
        samples ? samples->scrolledDate(scroll_index) : std::nullopt;
    if (!newest)
        return L("No place in use");
    const QLocale locale;
    const QString format = QStringLiteral("ddd d MMM HH:mm");
    QString text = NivoFormat::format(
        L("From %@ to %@."),
        {locale.toString(samples->scrolledDate(scroll_index + display_length).value_or(*newest),
                         format),
         locale.toString(*newest, format)});
    if (!hasReadingsInView())
        return text + QStringLiteral(" ") + L("No readings in this period");
    if (const std::optional<Reading> latest = readingAt(std::floor(size.width()), size))
        text += QStringLiteral(" ") + L("Latest:") + QStringLiteral(" ") +
                latest->lines.join(QStringLiteral("; "));
    return text;
}

void NivoGraph::webShowNotInUse(Canvas &canvas)
{
    drawCentred(canvas, canvas.h - 60, L("This location not in use"));
}
