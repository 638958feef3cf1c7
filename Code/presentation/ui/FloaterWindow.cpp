/*
 * Wraps one view in a window of fixed size and lets the mouse drag it. A left press stores where
 * the window was gripped, and each later move works out the new corner from that grip. The first
 * show puts the window at its starting corner, and showing it also records it as open in the
 * settings.
 */
#include "FloaterWindow.h"
#include "floaterView.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

FloaterWindow::FloaterWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(tr("Floating Window"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    myFloaterView = new floaterView(this);
    layout->addWidget(myFloaterView);
    setFixedSize(myFloaterView->sizeHint());
}

QRect FloaterWindow::screenGeometry() const
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    return shown ? shown->geometry() : QRect();
}

// A null screen rectangle means no limit. With a screen top of 0, (-50, -12) becomes (-50, 0).
QPoint FloaterWindow::constrainedOrigin(QPoint wanted, const QRect &screenGeometry)
{
    if (!screenGeometry.isNull() && wanted.y() < screenGeometry.top())
        wanted.setY(screenGeometry.top());
    return wanted;
}

void FloaterWindow::placeAtStart()
{
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect free = shown->availableGeometry();
    // With a free area ending at x 1919, a window 200 wide goes to x 1695.
    move(free.right() - width() - 24, free.top() + 24);
    placed = true;
}

void FloaterWindow::showEvent(QShowEvent *event)
{
    if (!placed)
        placeAtStart();
    SettingsStore::sharedInstance()->setBool(true, Keys::floaterWinOpen);
    QWidget::showEvent(event);
}

void FloaterWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    initialLocation = event->globalPosition() - QPointF(pos());
    event->accept();
}

void FloaterWindow::mouseMoveEvent(QMouseEvent *event)
{
    // A move event names no single button, so the set of held buttons is asked.
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint wanted = (event->globalPosition() - initialLocation).toPoint();
    move(constrainedOrigin(wanted, screenGeometry()));
    event->accept();
}
