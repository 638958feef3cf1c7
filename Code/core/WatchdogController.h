#pragma once
#include "Watchdog.h"

#include <QObject>
#include <QPointer>
#include <QThread>

class ProgramTimer;

class MessagePort;

// The main thread's side of the watchdog: starts its thread, learns its port from the hello
// message and then kicks it every 10 seconds through TimeBaseManager's kick timer.
class WatchdogController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchdogController)
public:
    // periodSeconds: the length of a watchdog period (shorter in tests).
    explicit WatchdogController(double periodSeconds = Watchdog::defaultPeriodSeconds,
                                QObject *parent = nullptr);
    ~WatchdogController() override;

    // Test seam: replaces the administrative e-mail sender (MailManager by default).
    void setMailer(Watchdog::Mailer newMailer) { mailer = std::move(newMailer); }

    // Starts the watchdog thread; mainPort (the main thread's port, owned by the caller)
    // receives its hello. False, and no watchdog, without a port or when already started.
    bool launchWatchdog(MessagePort *mainPort);
    void handlePortMessage(const PortMessage &message);
    void kickWD();
    bool isWatchdogRunning() const { return !watchDogPort.isNull(); }

Q_SIGNALS:
    void watchdogRunning();

private:
    QThread watchdogThread;
    QPointer<MessagePort> myPort;
    QPointer<MessagePort> watchDogPort;
    Watchdog::Mailer mailer;
    double periodSeconds = Watchdog::defaultPeriodSeconds;
    ProgramTimer *kickTimer = nullptr;   // child: the watchdog is kicked every 10 s
};
