#pragma once
#include "platform/CameraGrabber.h"

#include <QPointer>
#include <QTimer>

// A camera for tests: starts or not as told, and delivers the frames the test hands it.
class FakeCameraGrabber final : public CameraGrabber
{
public:
    struct Setup
    {
        bool works = true;
        QImage firstFrame;   // when set, delivered as soon as the event loop turns
        int starts = 0;
        int stops = 0;
        QPointer<FakeCameraGrabber> current;
    };

    // Makes every capture use a fake camera described by setup (which must outlive them).
    static void install(Setup *setup)
    {
        CameraGrabber::setFactory([setup] {
            auto camera = std::make_unique<FakeCameraGrabber>(setup);
            setup->current = camera.get();
            return camera;
        });
    }
    static void uninstall() { CameraGrabber::setFactory({}); }

    explicit FakeCameraGrabber(Setup *state) : setup(state) {}

    bool start(int *errorNumber, QString *error) override
    {
        ++setup->starts;
        if (setup->works) {
            if (!setup->firstFrame.isNull())
                QTimer::singleShot(0, this, [this] { deliver(setup->firstFrame); });
            return true;
        }
        *errorNumber = -9405;
        *error = QStringLiteral("no camera");
        return false;
    }
    void stop() override { ++setup->stops; }

    void deliver(const QImage &frame) { Q_EMIT frameArrived(frame); }
    void fail(int errorNumber) { Q_EMIT failed(errorNumber, QStringLiteral("unplugged")); }

private:
    Setup *setup;   // not owned
};
