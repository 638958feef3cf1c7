/*
 * Delivers pictures from the default camera as signals. create takes an installed factory first
 * and falls back to the Qt Multimedia grabber, whose start links camera, session and sink; frames
 * and later errors then arrive through the connected signals.
 */
#include "CameraGrabber.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {
CameraGrabber::Factory &installed()
{
    // Built on first use, so setFactory works even if it is called while other static objects are
    // being set up.
    static CameraGrabber::Factory factory;
    return factory;
}

// Frames come through a video sink: no window, hidden or not, is needed to see them.
class MultimediaCamera final : public CameraGrabber
{
public:
    bool start(int *errorNumber, QString *error) override
    {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) {
            *errorNumber = -1;
            *error = QStringLiteral("no camera is connected");
            return false;
        }
        camera = std::make_unique<QCamera>(device);
        session.setCamera(camera.get());
        session.setVideoSink(&sink);
        connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // A frame that cannot be converted gives a null image and is dropped.
            const QImage image = frame.toImage();
            if (!image.isNull())
                Q_EMIT frameArrived(image);
        });
        connect(camera.get(), &QCamera::errorOccurred, this,
                [this](QCamera::Error code, const QString &text) {
                    if (code != QCamera::NoError)
                        Q_EMIT failed(int(code), text);
                });
        camera->start();
        // QCamera::start returns nothing, so an immediate failure is read from the error state; a
        // later one comes only through the failed signal.
        if (camera->error() != QCamera::NoError) {
            *errorNumber = int(camera->error());
            *error = camera->errorString();
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (camera)
            camera->stop();
    }

private:
    QMediaCaptureSession session;
    QVideoSink sink;
    // Declared last and so destroyed first, while the session and the sink still exist.
    std::unique_ptr<QCamera> camera;
};
}   // namespace

std::unique_ptr<CameraGrabber> CameraGrabber::create()
{
    if (installed())
        return installed()();
    return std::make_unique<MultimediaCamera>();
}

QString CameraGrabber::defaultDeviceName()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    const QString id = device.isNull() ? QString() : QString::fromUtf8(device.id());
    // Without a camera, or with an ID that is not a device path, the first video device is named.
    return id.startsWith(QLatin1String("/dev/")) ? id : QStringLiteral("/dev/video0");
}

void CameraGrabber::setFactory(Factory factory)
{
    installed() = std::move(factory);
}
