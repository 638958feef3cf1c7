#pragma once
#include "base/Clock.h"

#include <QList>

// A clock that moves only when told; advancing it fires the due timers in order, at their due
// times, without real waiting.
class ManualClock final : public Clock
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManualClock)
public:
    explicit ManualClock(double start = 0, QObject *parent = nullptr);

    double now() const override { return current; }
    void arm(ClockTimer *timer) override;
    void disarm(ClockTimer *timer) override;

    void advance(double seconds);
    void setNow(double time) { current = time; }
    int pendingTimers() const { return int(pending.size()); }

private:
    struct Entry
    {
        ClockTimer *timer;
        double due;
        quint64 order;
    };
    double current = 0;
    quint64 nextOrder = 0;
    QList<Entry> pending;
};
