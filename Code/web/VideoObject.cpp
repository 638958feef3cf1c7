/*
 * Takes one camera capture from its start to the notice its host gets at the end. run() creates
 * the grabber and starts the idle timer; frames then arrive in do_display(), which for the web
 * saves the first one and sets time_to_close. The next timer tick sees that flag and calls
 * windowWillClose(), which a failed start uses as well.
 */
#include "VideoObject.h"

#include "VideoHost.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "platform/CameraGrabber.h"
#include "settings/WebFolder.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>

VideoObject::VideoObject(QObject *parent) : QObject(parent)
{
    idleTimer.setInterval(idleIntervalMs);
    connect(&idleTimer, &QTimer::timeout, this, &VideoObject::sgIdleTimer);
}

VideoObject::~VideoObject()
{
    endGrab();
}

void VideoObject::run(bool web)
{
    time_to_close = false;
    web_view = web;
    closed = false;
    grabber = CameraGrabber::create();
    // Connected before start(), so that nothing the grabber signals while starting is missed.
    connect(grabber.get(), &CameraGrabber::frameArrived, this, &VideoObject::do_display);
    connect(grabber.get(), &CameraGrabber::failed, this,
            [this](int errorNumber, const QString &) { cameraFailed(errorNumber); });
    int errorNumber = 0;
    QString error;
    if (grabber->start(&errorNumber, &error)) {
        idleTimer.start();
        return;
    }
    const QString detail = NivoFormat::format(
        L("Also check the camera is not in use by another application, for example iChat. "
          "Error number: %d"),
        {errorNumber});
    if (web)
        logEntry(L("Nivo was unable to find the web-cam. Web-cam picture not available for web "
                   "pages."));
    else if (myController)
        myController->showCameraAlert(L("Nivo was unable to find a camera. Please ensure a "
                                        "QuickTime compatible camera is plugged in and try again."),
                                      detail);
    // After a failed start the host gets videoClosing() from inside run(), before run() returns to
    // its caller.
    windowWillClose();
}

void VideoObject::windowWillClose()
{
    endGrab();
    if (closed)
        return;
    // Set before the host is called, so a second or nested call still ends the grab but doesn't
    // notify the host again. Only run() clears it.
    closed = true;
    if (myController)
        myController->videoClosing(this);
}

void VideoObject::endGrab()
{
    idleTimer.stop();
    if (grabber) {
        grabber->stop();
        grabber.reset();
    }
}

void VideoObject::sgIdleTimer()
{
    if (time_to_close)
        windowWillClose();
}

void VideoObject::cameraFailed(int errorNumber)
{
    logEntry(NivoFormat::format(L("There is a problem with the camera. Error  %d"), {errorNumber}));
    if (!grabber)
        return;
    // The same grabber is stopped and started again, which keeps its signal connections in place.
    grabber->stop();
    int code = 0;
    QString error;
    grabber->start(&code, &error);
}

void VideoObject::do_display(const QImage &frame)
{
    // Up to 100 ms can pass between the saved web frame and the tick that ends the capture; frames
    // arriving meanwhile are dropped, so the picture stays the first one.
    if (time_to_close)
        return;
    picture = frame;
    Q_EMIT pictureChanged(picture);
    if (!web_view)
        return;
    const QByteArray data = getAsJPEG();
    if (!data.isEmpty())
        saveFile(data, QStringLiteral("webcam.jpg"));
    // Only the first frame: the next idle tick ends the capture.
    web_view = false;
    // The end is left to the timer because endGrab() destroys the grabber, which may still be
    // delivering the signal that led here.
    time_to_close = true;
}

QByteArray VideoObject::getAsJPEG() const
{
    if (picture.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", 100))
        return {};
    return bytes;
}

bool VideoObject::saveFile(const QByteArray &data, const QString &name)
{
    const QString folder = webFolder() + u'/';
    // mkdir() makes just the last folder of the path, so its parent has to exist already.
    if (!QDir(folder).exists() && !QDir().mkdir(folder)) {
        logError(NivoFormat::format(
            L("***Error*** Couldn't make directory for web-cam file. Path was: %@"), {folder}));
        return false;
    }
    QSaveFile file(folder + name);
    // The tests run in order: a short write counts as a failure and skips commit(), which leaves
    // an earlier picture of that name untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        logError(NivoFormat::format(
            L("***Error*** Couldn't write temporary web-cam file. File was: %@"), {folder + name}));
        return false;
    }
    return true;
}
