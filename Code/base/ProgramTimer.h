#pragma once
#include <QObject>
#include <QPointer>

class ClockTimer;

// One of a subsystem's own timers, on the program's clock (TimeBaseManager's, so a manual or
// scaled clock drives it too). start() arms it afresh, so a repeating timer never doubles;
// stop() drops it. Each start takes the clock as it is then.
class ProgramTimer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramTimer)
public:
    ProgramTimer(double seconds, bool repeats, QObject *parent = nullptr);
    ~ProgramTimer() override;

    void start();
    void start(double seconds);   // from now on with this interval
    // A one-shot armed beside any earlier one still due, which runs out as it was.
    void startAnother();
    void stop();
    bool isActive() const;
    double interval() const { return intervalSeconds; }

Q_SIGNALS:
    void fired();

private:
    ClockTimer *arm();

    double intervalSeconds = 0;
    bool repeating = false;
    QPointer<ClockTimer> timer;
};
