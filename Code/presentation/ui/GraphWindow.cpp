/*
 * Shows one graph in a window of its own and keeps the window's frame between runs. A canvas child
 * does the painting and follows the pointer, working on the graph, paint counter and hover text
 * that the window owns. When the graph asks for a redraw, the window first renews the canvas's
 * accessible description, then schedules a paint. Hiding saves the frame; closing also records the
 * window as closed.
 */
#include "GraphWindow.h"

#include "WindowFrames.h"
#include "presentation/WindowPositions.h"
#include "settings/SettingsStore.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The window's area below its menu bar, where the graph is drawn; under the pointer it shows
// the time and each place's value there.
class GraphCanvas final : public QWidget
{
public:
    // The three pointers are borrowed from the GraphWindow, which exposes the same counter and
    // text through paintCount and hoverText.
    GraphCanvas(NivoGraph *drawn, int *paints, QString *hover, QWidget *parent)
        : QWidget(parent), graph(drawn), paintCount(paints), hoverText(hover)
    {
        // Qt no longer clears the background for an opaque widget, so paintEvent must fill the
        // whole area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, moves would arrive only while a button is held, and the reading would
        // not follow a plain hover.
        setMouseTracking(true);
        setObjectName(QStringLiteral("graphCanvas"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++*paintCount;
        QPainter painter(this);
        // The graph's background may be see-through: it lies over the window's own colour.
        painter.fillRect(rect(), palette().window());
        graph->draw(&painter, QSizeF(size()));
        if (pointer)
            drawReading(painter);
    }
    void mouseMoveEvent(QMouseEvent *event) override { follow(event->position().x()); }
    void mousePressEvent(QMouseEvent *event) override { follow(event->position().x()); }
    void leaveEvent(QEvent *) override
    {
        pointer.reset();
        hoverText->clear();
        update();
    }

private:
    // Sets pointer and text together: where the graph has no reading, both are cleared.
    // drawReading relies on this, as it dereferences the pointer and splits the text without
    // asking again.
    void follow(double x)
    {
        const std::optional<NivoGraph::Reading> reading = graph->readingAt(x, QSizeF(size()));
        pointer = reading ? std::optional<double>(x) : std::nullopt;
        *hoverText = reading ? reading->text : QString();
        setToolTip(QString());
        update();
    }

    void drawReading(QPainter &painter)
    {
        const QColor ink = graph->textColour();
        QColor faint = ink;
        faint.setAlphaF(0.6f);
        painter.setPen(QPen(faint, 1));
        // The half pixel centres the one-pixel line on a pixel column instead of between two.
        painter.drawLine(QPointF(*pointer + 0.5, 14), QPointF(*pointer + 0.5, height() - 12));
        painter.setFont(graph->font());
        const QFontMetricsF metrics(graph->font());
        const QStringList lines = hoverText->split(u'\n');
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QSizeF box(widest + 10, metrics.height() * lines.size() + 6);
        // Beside the pointer, on the side with room.
        double left = *pointer + 8;
        // On a canvas 480 wide with the pointer at 450, a box of 120 would end at 578, so it moves
        // left to 450 - 8 - 120 = 322. If neither side has room, the left edge stops at 0.
        if (left + box.width() > width())
            left = *pointer - 8 - box.width();
        const QRectF area(std::max(0.0, left), 18, box.width(), box.height());
        // White ink gets a near-black box and other inks a white one, so the text stays readable
        // over the graph's lines.
        QColor back = ink == QColor(Qt::white) ? QColor(20, 20, 20) : QColor(255, 255, 255);
        back.setAlphaF(0.88f);
        painter.fillRect(area, back);
        painter.setPen(QPen(faint, 1));
        painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(ink);
        for (qsizetype k = 0; k < lines.size(); ++k)
            painter.drawText(QPointF(area.left() + 5, area.top() + 3 + metrics.ascent() +
                                                          double(k) * metrics.height()),
                             lines[k]);
    }

    NivoGraph *graph;
    int *paintCount;
    QString *hoverText;
    std::optional<double> pointer;
};

}   // namespace

GraphWindow::GraphWindow(DataSelector selector, BoolKey openKey, const QString &title,
                         const QRect &firstFrame, QWidget *parent)
    : QWidget(parent, Qt::Window), key(openKey)
{
    setWindowTitle(title);
    // The name is also the settings key of the frame. It must be set before the load below, and
    // saveFrame uses it again.
    setObjectName(WindowPositions::frameKey(selector));
    setMinimumSize(240, 120);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *canvas = new GraphCanvas(&view, &paints, &hover, this);
    layout->addWidget(canvas);
    // Starts without samples or control; they can be supplied later through graph().
    view.initWithController(nullptr, nullptr, selector, NivoGraph::onScreen);
    // The canvas is a child of this window, and the graph holding this callback is a member.
    view.setRedrawRequest([this, canvas] {
        describeTo(canvas);
        canvas->update();
    });
    if (const std::optional<QRect> saved = WindowFrames::load(objectName()))
        setFrame(*saved);
    else
        setFrame(firstFrame);
}

// A window destroyed while visible is hidden by the QWidget destructor, when the hideEvent
// override here can no longer be reached, so the frame is saved now.
GraphWindow::~GraphWindow()
{
    if (isVisible())
        saveFrame();
}

void GraphWindow::describeTo(QWidget *canvas)
{
    canvas->setAccessibleName(view.title());
    // The description is made for the canvas's present size, which is why showEvent asks for it
    // again.
    canvas->setAccessibleDescription(view.describe(QSizeF(canvas->size())));
    QAccessibleEvent changed(canvas, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void GraphWindow::changeEvent(QEvent *event)
{
    // A new desktop palette (a dark theme turned on) redraws the graph in its colours.
    if (event->type() == QEvent::PaletteChange)
        view.forceRedraw();
    QWidget::changeEvent(event);
}

void GraphWindow::showEvent(QShowEvent *event)
{
    if (QWidget *canvas = findChild<QWidget *>(QStringLiteral("graphCanvas")))
        describeTo(canvas);
    QWidget::showEvent(event);
}

QRect GraphWindow::frame() const
{
    return geometry();
}

void GraphWindow::setFrame(const QRect &frame)
{
    // Every frame, saved or given, passes through onScreen, so frame() afterwards may differ from
    // the one passed in.
    setGeometry(WindowFrames::onScreen(frame));
}

void GraphWindow::closeEvent(QCloseEvent *event)
{
    // Only closing clears this flag; a plain hide saves the frame and leaves it alone.
    SettingsStore::sharedInstance()->setBool(false, key);
    QWidget::closeEvent(event);
}

void GraphWindow::hideEvent(QHideEvent *event)
{
    saveFrame();
    QWidget::hideEvent(event);
}

void GraphWindow::saveFrame() const
{
    WindowFrames::save(objectName(), frame());
}
