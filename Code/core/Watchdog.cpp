#include "Watchdog.h"
#include "base/LogManager.h"
#include "base/MessagePort.h"
#include "platform/ServiceManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <unistd.h>

Watchdog::Watchdog(double period, QString settingsPath, Mailer sender, QString subject,
                   QString body)
    : mailer(std::move(sender)), settingsFile(std::move(settingsPath)),
      mailSubject(std::move(subject)), mailBody(std::move(body)), periodSeconds(period)
{
    watchDogTimer.setParent(this);
    watchDogTimer.setSingleShot(true);
    watchDogTimer.setTimerType(Qt::PreciseTimer);
    connect(&watchDogTimer, &QTimer::timeout, this, &Watchdog::watchDogTick);
}

Watchdog::~Watchdog() = default;

void Watchdog::watchDogThreadMethod(MessagePort *mainPort)
{
    settings = std::make_unique<SettingsStore>(settingsFile);
    settings->registerStandardDefaults();
    watchDogTimer.start(qRound(periodSeconds * 1000));
    kicked = false;
    sendHelloMessage(mainPort);
}

void Watchdog::sendHelloMessage(MessagePort *mainPort)
{
    ownPort = new MessagePort(this);
    connect(ownPort, &MessagePort::messageReceived, this, &Watchdog::handlePortMessage);
    MessagePort::send(mainPort, PortMessage{helloMessage, {}, ownPort});
}

void Watchdog::handlePortMessage(const PortMessage &message)
{
    if (message.msgid != kickMessage)
        return;
    kicked = true;
    // The kick came from the main thread just now: it is alive, so the service manager's own
    // watchdog is fed from here and starves when the main thread hangs.
    ServiceManager::notifyWatchdog();
}

void Watchdog::watchDogTick()
{
    watchDogTimer.start(qRound(periodSeconds * 1000));
    if (!settings || !settings->boolForKey(Keys::kicker))
        return;
    if (kicked) {
        kicked = false;
        return;
    }

    if (settings->boolForKey(Keys::sendAdminEmail)) {
        NSLog(QStringLiteral("Nivo: watchdog - Nivo appears to have hung, trying to send admin "
                             "email."));
        const QString address = settings->stringForKey(Keys::Email1);
        if (mailer && mailer(mailBody, mailSubject, address))
            NSLogVerbose(QStringLiteral("Nivo: watchdog - sent admin email. Terminating Nivo."));
        else
            NSLog(QStringLiteral("Nivo: watchdog - admin email failed. Terminating Nivo."));
    }
    // At once and without handlers: the main thread is stuck and must not be waited for.
    ::_exit(hungExitStatus);
}
