#pragma once
#include <QImage>
#include <QLabel>
#include <QPointer>

class VideoObject;

// The camera watched live: each frame of a capture, scaled to the window; closing the window
// ends the capture.
class LiveVideoWindow final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveVideoWindow)
public:
    // webCamSizeMenu 0 is the small window, anything else the large one.
    explicit LiveVideoWindow(bool large, QWidget *parent = nullptr);

    void watch(VideoObject *video);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showFrame(const QImage &frame);

    QPointer<VideoObject> capture;
    QImage frame;
};
