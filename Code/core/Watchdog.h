#pragma once
#include "base/PortMessage.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class MessagePort;
class SettingsStore;

// The watchdog thread's worker: it counts the main thread's kicks and, when the kicker setting
// is on and a whole period passed without one, ends the process at once (after an
// administrative e-mail when that is asked for), so the restart script can start it again.
class Watchdog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Watchdog)
public:
    static constexpr int helloMessage = 100;
    static constexpr int kickMessage = 101;
    static constexpr double defaultPeriodSeconds = 240;
    static constexpr int hungExitStatus = 70;

    // body, subject, address -> sent
    using Mailer = std::function<bool(const QString &, const QString &, const QString &)>;

    // Everything the thread needs is handed over here, on the main thread: it reads its own
    // view of the settings file and uses only the texts and the mailer given.
    Watchdog(double periodSeconds, QString settingsFile, Mailer mailer, QString mailSubject,
             QString mailBody);
    ~Watchdog() override;

    // Runs on the watchdog thread: arms the check and says hello to the main port.
    void watchDogThreadMethod(MessagePort *mainPort);
    void handlePortMessage(const PortMessage &message);
    void watchDogTick();

private:
    void sendHelloMessage(MessagePort *mainPort);

    QTimer watchDogTimer;
    MessagePort *ownPort = nullptr;   // child of this object, on the watchdog thread
    std::unique_ptr<SettingsStore> settings;
    Mailer mailer;
    QString settingsFile;
    QString mailSubject;
    QString mailBody;
    double periodSeconds = defaultPeriodSeconds;
    bool kicked = false;
};
