#pragma once
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

// The computer's camera: once started, every frame it delivers as a picture.
class CameraGrabber : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CameraGrabber)
public:
    using Factory = std::function<std::unique_ptr<CameraGrabber>()>;

    explicit CameraGrabber(QObject *parent = nullptr) : QObject(parent) {}

    // The default camera (Qt Multimedia), or what a test installed.
    static std::unique_ptr<CameraGrabber> create();
    static void setFactory(Factory factory);   // an empty one restores the camera
    // Where the default camera is, as the person knows it: "/dev/video0" when none is found.
    static QString defaultDeviceName();

    // Starts the frames; false with an error number and text when there is no camera to use.
    virtual bool start(int *errorNumber, QString *error) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    void frameArrived(const QImage &frame);
    // The camera failed while running; the owner may start it again.
    void failed(int errorNumber, const QString &error);
};
