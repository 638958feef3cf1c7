#include "GraphWindow.h"

#include "WindowFrames.h"
#include "presentation/WindowPositions.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The window's area below its menu bar, where the graph is drawn.
class GraphCanvas final : public QWidget
{
public:
    GraphCanvas(NivoGraph *drawn, int *paints, QWidget *parent)
        : QWidget(parent), graph(drawn), paintCount(paints)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++*paintCount;
        QPainter painter(this);
        // The graph's background may be see-through: it lies over the window's own colour.
        painter.fillRect(rect(), palette().window());
        graph->draw(&painter, QSizeF(size()));
    }

private:
    NivoGraph *graph;
    int *paintCount;
};

}   // namespace

GraphWindow::GraphWindow(DataSelector selector, BoolKey openKey, const QString &title,
                         const QRect &firstFrame, QWidget *parent)
    : QWidget(parent, Qt::Window), key(openKey)
{
    setWindowTitle(title);
    setObjectName(WindowPositions::frameKey(selector));
    setMinimumSize(240, 120);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *canvas = new GraphCanvas(&view, &paints, this);
    layout->addWidget(canvas);
    view.initWithController(nullptr, nullptr, selector, NivoGraph::onScreen);
    view.setRedrawRequest([canvas] { canvas->update(); });
    if (const std::optional<QRect> saved = WindowFrames::load(objectName()))
        setFrame(*saved);
    else
        setFrame(firstFrame);
}

GraphWindow::~GraphWindow()
{
    if (isVisible())
        saveFrame();
}

QRect GraphWindow::frame() const
{
    return geometry();
}

void GraphWindow::setFrame(const QRect &frame)
{
    setGeometry(WindowFrames::onScreen(frame));
}

void GraphWindow::closeEvent(QCloseEvent *event)
{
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
