#pragma once
#include "SystemClock.h"

#include <QElapsedTimer>

// A clock that starts at a chosen instant and runs `speed` times real time (--clock).
class ScaledClock final : public SystemClock
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaledClock)
public:
    ScaledClock(double start, double speed, QObject *parent = nullptr);

    double now() const override;

protected:
    double speed() const override { return rate; }

private:
    double startTime = 0;
    double rate = 1.0;
    QElapsedTimer elapsed;
};
