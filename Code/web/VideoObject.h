#pragma once
#include <QImage>
#include <QObject>
#include <QTimer>
#include <memory>

class CameraGrabber;
class VideoHost;

// One camera capture, for the web pages (the first frame saved as "webcam.jpg", then the
// capture ends by itself) or to watch live (frames shown until the window closes).
class VideoObject final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VideoObject)
public:
    static constexpr int idleIntervalMs = 100;

    explicit VideoObject(QObject *parent = nullptr);
    ~VideoObject() override;

    void setMyController(VideoHost *host) { myController = host; }
    void run(bool web);
    // Ends the capture (the person closed the window, or a new capture replaces this one).
    void windowWillClose();

    // The current picture as JPEG at full quality; empty before the first frame.
    QByteArray getAsJPEG() const;
    bool saveFile(const QByteArray &data, const QString &name);
    bool timeToClose() const { return time_to_close; }
    bool isRunning() const { return grabber != nullptr; }
    QImage currentPicture() const { return picture; }

Q_SIGNALS:
    void pictureChanged(const QImage &picture);   // each frame, for a live window

private:
    void do_display(const QImage &frame);
    void sgIdleTimer();
    void cameraFailed(int errorNumber);
    void endGrab();

    VideoHost *myController = nullptr;   // not owned
    std::unique_ptr<CameraGrabber> grabber;
    QTimer idleTimer;
    QImage picture;
    bool time_to_close = false;
    bool web_view = false;
    bool closed = false;
};
