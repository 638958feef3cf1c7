#pragma once
#include <QObject>
#include <QPointer>
#include <QTimer>

class Clock;

// One timer scheduled through a Clock: interval in clock seconds, one-shot or repeating. Once
// its clock is gone (replaced in a test) it no longer fires.
class ClockTimer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClockTimer)
public:
    ClockTimer(Clock *clock, double interval, bool repeats, QObject *parent = nullptr);
    ~ClockTimer() override;

    void start();
    void invalidate();
    bool isValid() const { return valid; }
    double interval() const { return intervalSeconds; }
    bool repeats() const { return repeating; }

    // Used by the clocks.
    QTimer &realTimer() { return real; }
    void fire();

Q_SIGNALS:
    void fired();

private:
    QPointer<Clock> clock;   // not owned
    double intervalSeconds = 0;
    bool repeating = false;
    bool valid = false;
    QTimer real;
};
