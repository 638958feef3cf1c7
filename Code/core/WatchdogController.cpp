/*
 * Runs the main thread's half of a handshake. Launching moves a worker to its own thread, the
 * worker's hello brings back its port, and that hello starts the repeating timer whose ticks send
 * kicks. A further hello is ignored while the port lives.
 */
#include "WatchdogController.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/MessagePort.h"
#include "base/ProgramTimer.h"
#include "notify/MailManager.h"
#include "settings/SettingsStore.h"

WatchdogController::WatchdogController(double period, QObject *parent)
    : QObject(parent), periodSeconds(period), kickTimer(new ProgramTimer(10, true, this))
{
    connect(kickTimer, &ProgramTimer::fired, this, &WatchdogController::kickWD);
    watchdogThread.setObjectName(QStringLiteral("watchdog"));
}

WatchdogController::~WatchdogController()
{
    // A QThread must not be destroyed while it runs, so wait() blocks until the event loop has
    // ended; the worker is freed through the finished signal.
    watchdogThread.quit();
    watchdogThread.wait();
}

bool WatchdogController::launchWatchdog(MessagePort *mainPort)
{
    LogManager::sharedInstance()->do_log_entry(L("Launching watchdog thread..."));
    if (!mainPort || watchdogThread.isRunning())
        return false;
    myPort = mainPort;

    Watchdog::Mailer sender = mailer;
    if (!sender) {
        MailManager *mail = MailManager::sharedInstance();   // created here, on the main thread
        sender = [mail](const QString &body, const QString &subject, const QString &to) {
            return mail->deliverMessage(body, subject, to);
        };
    }
    auto *watchdog = new Watchdog(
        periodSeconds, SettingsStore::sharedInstance()->fileName(), std::move(sender),
        L("Nivo Admin Alert"),
        L("Nivo watchdog: Nivo appears to have hung; rebooting as a precautionary measure."));
    // Moving needs an object without a parent; the worker's timer goes along as its child.
    watchdog->moveToThread(&watchdogThread);
    connect(&watchdogThread, &QThread::finished, watchdog, &QObject::deleteLater);
    connect(mainPort, &MessagePort::messageReceived, this, &WatchdogController::handlePortMessage);
    watchdogThread.start();
    // Queued, so the body runs in the new thread's event loop; a direct call would start the
    // worker's timer from the wrong thread.
    QMetaObject::invokeMethod(
        watchdog, [watchdog, mainPort] { watchdog->watchDogThreadMethod(mainPort); },
        Qt::QueuedConnection);
    return true;
}

void WatchdogController::handlePortMessage(const PortMessage &message)
{
    if (message.msgid != Watchdog::helloMessage || isWatchdogRunning())
        return;
    watchDogPort = message.replyPort;
    logDetail(QStringLiteral("Watchdog thread is running."));
    kickTimer->start();
    Q_EMIT watchdogRunning();
}

void WatchdogController::kickWD()
{
    MessagePort::send(watchDogPort, PortMessage{Watchdog::kickMessage, {}, myPort});
}
