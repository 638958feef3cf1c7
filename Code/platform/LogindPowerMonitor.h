#pragma once
#include "PowerMonitor.h"

#include <QDBusUnixFileDescriptor>

// Sleep and wake from logind's PrepareForSleep signal on the system bus. A delay inhibitor is
// held while awake so that the sleep is logged before the machine goes down.
class LogindPowerMonitor final : public PowerMonitor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogindPowerMonitor)
public:
    explicit LogindPowerMonitor(QObject *parent = nullptr);

    bool start(QString *reason) override;

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    void takeInhibitor();

    QDBusUnixFileDescriptor inhibitor;
};
