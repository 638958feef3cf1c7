#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <memory>

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the event loop, so a service manager's stop
// request ends the program in order. The first such signal asks for the quit; any later one
// ends the program at once, as the signal's default action would.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)
public:
    // Catches the signals from now on; one that arrives before the object exists is reported
    // once it does. The constructor arms them too.
    static void arm();

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier;
};
