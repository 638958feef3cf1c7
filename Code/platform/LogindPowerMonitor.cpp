/*
 * Turns logind's PrepareForSleep signal into aboutToSleep() and wokeUp(), and holds a delay lock
 * between sleeps. start() must succeed first: it subscribes and takes the first lock, after which
 * each wake takes a new one, because a lock is given up for every sleep.
 */
#include "LogindPowerMonitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
}   // namespace

LogindPowerMonitor::LogindPowerMonitor(QObject *parent) : PowerMonitor(parent) {}

bool LogindPowerMonitor::start(QString *reason)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *reason = QStringLiteral("no system bus");
        return false;
    }
    QDBusConnectionInterface *names = bus.interface();
    // Asked up front so that a system without logind gets a clear reason instead of a subscription
    // that stays silent.
    if (!names || !names->isServiceRegistered(service).value()) {
        *reason = QStringLiteral("logind is not running");
        return false;
    }
    if (!bus.connect(service, path, interface, QStringLiteral("PrepareForSleep"), this,
                     SLOT(prepareForSleep(bool)))) {
        *reason = bus.lastError().message();
        return false;
    }
    takeInhibitor();
    return true;
}

void LogindPowerMonitor::takeInhibitor()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Nivostat")
         << QStringLiteral("Logging before sleep") << QStringLiteral("delay");
    // A refused lock is not an error: the signals still arrive, but nothing holds the sleep back
    // while they are handled.
    const QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call);
    if (reply.isValid())
        inhibitor = reply.value();
}

void LogindPowerMonitor::prepareForSleep(bool sleeping)
{
    if (sleeping) {
        // Emitted before the lock is released, so directly connected slots finish their work while
        // the sleep is still delayed. Queued ones would run too late for that.
        Q_EMIT aboutToSleep();
        inhibitor = QDBusUnixFileDescriptor();   // closing it lets the sleep go ahead
    } else {
        Q_EMIT wokeUp();
        takeInhibitor();
    }
}
