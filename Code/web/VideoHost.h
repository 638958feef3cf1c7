#pragma once
#include <QString>

class VideoObject;

// What a camera capture needs from the application.
class VideoHost
{
public:
    virtual ~VideoHost() = default;

    // The capture has ended; the host releases it (later, not from inside this call).
    virtual void videoClosing(VideoObject *video) = 0;
    // The camera cannot be used while the person is watching: tell them.
    virtual void showCameraAlert(const QString &title, const QString &text) = 0;
};
