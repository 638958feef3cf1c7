#pragma once
#include <QObject>

// Tells the program when the machine is about to sleep and when it has woken.
class PowerMonitor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PowerMonitor)
public:
    explicit PowerMonitor(QObject *parent = nullptr) : QObject(parent) {}

    // False, with the reason, when notifications cannot be had on this machine.
    virtual bool start(QString *reason) = 0;

Q_SIGNALS:
    void aboutToSleep();
    void wokeUp();
};
