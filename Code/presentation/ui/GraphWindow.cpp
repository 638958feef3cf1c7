#include "GraphWindow.h"

#include "WindowFrames.h"
#include "presentation/WindowPositions.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QPainter>

GraphWindow::GraphWindow(DataSelector selector, const QString &openKey, const QString &title,
                         const QRect &firstFrame, QWidget *parent)
    : QWidget(parent, Qt::Window), key(openKey)
{
    setWindowTitle(title);
    setObjectName(WindowPositions::frameKey(selector));
    setMinimumSize(240, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    view.initWithController(nullptr, nullptr, selector, NivoGraph::onScreen);
    view.setRedrawRequest([this] { update(); });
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

void GraphWindow::paintEvent(QPaintEvent *)
{
    ++paints;
    QPainter painter(this);
    // The graph's background may be see-through: it lies over the window's own colour.
    painter.fillRect(rect(), palette().window());
    view.draw(&painter, QSizeF(size()));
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
