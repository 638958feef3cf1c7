#pragma once
#include "GraphRules.h"
#include "WideLines.h"
#include "datastore/DataSelector.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class GraphControl;
class GraphSamples;
struct GraphSeries;
class QPainter;

// One weather quantity over time for the places in use, drawn over any QPainter: a graph
// window, the web picture and a printed page all use draw().
class NivoGraph final
{
public:
    static constexpr int onScreen = -1;

    NivoGraph();

    // The data, the quantity, and -1 for a graph on screen or the place (0-2) a web picture
    // shows.
    void initWithController(GraphSamples *samples, GraphControl *control, DataSelector selector,
                            int webGraph);
    DataSelector dataType() const { return data_type; }
    int webGraph() const { return web_graph; }

    // From the stored span (Scale).
    void set_display_length();
    void setDisplayLength(unsigned length) { display_length = length; }
    unsigned displayLength() const { return display_length; }
    void setScrollIndex(unsigned index, bool redraw);
    unsigned scrollIndex() const { return scroll_index; }
    int drawStep() const { return draw_step; }
    // Asks the view that shows the graph to paint it again.
    void forceRedraw();
    void setRedrawRequest(std::function<void()> request) { redrawRequest = std::move(request); }
    void set_font(const QFont &newFont);
    const QFont &font() const { return labelFont; }
    void set_text_colour(const QColor &background);
    const QColor &textColour() const { return text_colour; }

    // The whole graph in a box of the given size, its top left at the painter's origin.
    void draw(QPainter *painter, const QSizeF &size);
    QImage render(const QSize &size);
    // The graph laid out in a box of layout points, drawn at pixelsPerPoint pixels a point.
    QImage render(const QSize &layout, double pixelsPerPoint);
    // The graph as a JPEG picture of that size, at the highest quality.
    QByteArray getAsJPEG(const QSize &size);

    // The axis range for the quantity over the places taking part.
    GraphRules::AxisRange axisRange(bool forWeb);
    // Whether a place drawn has a real reading in the span shown.
    bool hasReadingsInView();

    // What the last drawing pass showed.
    struct DrawnText
    {
        QString text;
        QRectF box;
        QColor colour;
    };
    const std::vector<DrawnText> &drawnTexts() const { return texts; }
    int linesDrawn() const { return lines_drawn; }
    // Each line's points in the graph's coordinates, and for each point whether the stretch
    // that follows it is drawn in the missing-data style.
    struct PlottedPoint
    {
        QPointF at;
        bool missingStyle = false;
        bool startsPiece = false;   // the first point after a gap (or of the line)
    };
    const std::vector<std::vector<PlottedPoint>> &plottedLines() const { return plotted; }
    const std::vector<double> &dayLineTable() const { return day_lines; }
    const std::vector<GraphRules::TimeTick> &timeTicks() const { return ticks; }
    // The places named in the legend, in their colours, as last drawn.
    struct LegendEntry
    {
        QString name;
        QColor colour;
        QString shownName;   // shortened where the room is short
    };
    const std::vector<LegendEntry> &legendEntries() const { return legend; }

    // What the graph shows at a point across it (x in the graph's coordinates, for a graph of
    // that size): the slot's time and each place's value there.
    struct Reading
    {
        QDateTime time;
        QStringList lines;   // "Place: value unit"
        QString text;        // the time, then the lines
    };
    std::optional<Reading> readingAt(double x, const QSizeF &size);
    // The graph in words: its title, the period it shows and each place's latest value.
    QString title() const;
    QString describe(const QSizeF &size);

private:
    struct Canvas;
    bool forWeb() const { return web_graph >= 0; }
    bool takesPart(int location) const;
    GraphRules::AxisRange aggregateRange(DataSelector selector, bool forWeb);
    void fillBackground(Canvas &canvas, const QColor &colour);
    void draw_graph_bg(Canvas &canvas);
    void draw_vlines(Canvas &canvas);
    void draw_day_lines(Canvas &canvas);
    void draw_time_labels(Canvas &canvas);
    void draw_legend(Canvas &canvas, const QString &heading);
    QColor gridColour() const;
    float dailyTotalAt(const GraphSeries &series, long offset) const;
    void actual_redraw_graph_single(Canvas &canvas, bool wipe_bg, int location);
    void plot_graph(Canvas &canvas, const GraphSeries &series, int location);
    void plot_graph_precip_cum(Canvas &canvas, const GraphSeries &series, int location);
    void draw_key(Canvas &canvas, bool show_values);
    void webShowNotInUse(Canvas &canvas);
    void drawText(Canvas &canvas, double x, double y, const QString &text);
    // A label laid out once and drawn again on later paints; none where it would not draw the
    // same pixels as drawText().
    struct ShapedText
    {
        QStaticText glyphs;
        double advance = 0;
    };
    const ShapedText *shaped(QPainter *painter, const QString &text);
    double advanceOf(QPainter *painter, const QString &text);
    void drawCentred(Canvas &canvas, double y, const QString &text);
    int firstCode(int location) const;

    GraphSamples *samples = nullptr;   // not owned
    GraphControl *control = nullptr;   // not owned
    DataSelector data_type = SelectorTemperature;
    int web_graph = onScreen;
    bool onPaper = false;
    QColor backgroundShown;   // for the paint under way
    unsigned display_length = 95;
    unsigned scroll_index = 0;
    int draw_step = 1;
    QFont labelFont;
    QColor text_colour = Qt::white;
    std::function<void()> redrawRequest;

    std::vector<DrawnText> texts;
    std::vector<double> day_lines;
    std::vector<GraphRules::TimeTick> ticks;
    std::vector<LegendEntry> legend;
    std::vector<std::vector<PlottedPoint>> plotted;
    WideLines wideLines;
    QHash<QString, ShapedText> shapedTexts;
    QFont shapedFont;
    int shapedDevice = 0;
    bool backgroundPending = false;   // the first coat of the background is still to go on
    bool gridWithTheLines = false;    // the grid is drawn with the wide lines, see draw()
    bool gridPending = false;         // ... and is still to be drawn
    int lines_drawn = 0;
};
