#pragma once
#include <QObject>
#include <QString>

// The program's e-mail sender. No transport is configured yet: every message is refused and
// the refusal is written to the console, so callers see a failure, never a false success.
class MailManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailManager)
public:
    static MailManager *sharedInstance();
    static void resetSharedInstance();
    explicit MailManager(QObject *parent = nullptr);

    // Sends body with subject to the address; true only when the message was handed over for
    // delivery. Safe to call from any thread.
    bool deliverMessage(const QString &body, const QString &subject, const QString &to);

Q_SIGNALS:
    // Emitted on the calling thread for every message that could not be sent.
    void deliveryFailed(const QString &subject, const QString &to);

private:
};
