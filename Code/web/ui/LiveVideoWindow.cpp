/*
 * Shows the frames of a capture it doesn't own. watch() ties the window to a capture, closing the
 * window ends that capture, and the capture's destruction hides the window. The last frame is kept
 * at its full size, so a resize can scale it afresh.
 */
#include "LiveVideoWindow.h"

#include "web/VideoObject.h"

#include <QCloseEvent>
#include <QPixmap>

LiveVideoWindow::LiveVideoWindow(bool large, QWidget *parent) : QLabel(parent, Qt::Window)
{
    setObjectName(QStringLiteral("video"));
    setWindowTitle(tr("Web Cam"));
    setAlignment(Qt::AlignCenter);
    setMinimumSize(160, 120);
    resize(large ? QSize(640, 480) : QSize(320, 240));
    setText(tr("Waiting for the camera\u2026"));
}

void LiveVideoWindow::watch(VideoObject *video)
{
    // Without this, the destruction of the earlier capture would hide the window while it shows
    // the new one.
    if (capture)
        disconnect(capture, nullptr, this, nullptr);
    capture = video;
    if (!video)
        return;
    connect(video, &VideoObject::pictureChanged, this, &LiveVideoWindow::showFrame);
    // A capture that ends by itself (no camera, another capture) closes the window.
    connect(video, &QObject::destroyed, this, [this] {
        capture = nullptr;
        hide();
    });
}

void LiveVideoWindow::closeEvent(QCloseEvent *event)
{
    if (capture)
        capture->windowWillClose();
    event->accept();
}

void LiveVideoWindow::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (!frame.isNull())
        showFrame(frame);
}

void LiveVideoWindow::showFrame(const QImage &picture)
{
    frame = picture;
    // Scaling is done in device pixels: at ratio 2 a 320 by 240 label gets up to 640 by 480
    // pixels, and the ratio set on the pixmap keeps it at label size.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        frame.scaled(size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
}
