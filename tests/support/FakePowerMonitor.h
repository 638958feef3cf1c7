#pragma once
#include "platform/PowerMonitor.h"

// Power notifications on demand; `available` false plays a machine without logind.
class FakePowerMonitor final : public PowerMonitor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakePowerMonitor)
public:
    explicit FakePowerMonitor(bool isAvailable);

    bool start(QString *reason) override;
    void sleep() { Q_EMIT aboutToSleep(); }
    void wake() { Q_EMIT wokeUp(); }

private:
    bool available = true;
};
