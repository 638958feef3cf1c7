#pragma once
#include "MailDelivery.h"
#include "datastore/DataSelector.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class MailTestSheet;
class NivoDataManager;
class QThread;

// The program's e-mail sender: every mail, administrative ones included, leaves through
// deliverMessage; the daily test and data mails and the preferences' test mail are composed here.
class MailManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailManager)
public:
    using DataManagerLookup = std::function<NivoDataManager *(int locationIndex)>;

    static constexpr int dailyCycles = 96;

    static MailManager *sharedInstance();
    static void resetSharedInstance();
    explicit MailManager(QObject *parent = nullptr);
    ~MailManager() override;

    // The places' data for the daily data mail, valid while controller lives.
    void set_controller(QObject *controller, DataManagerLookup dataManagers);

    // Sends body with subject to the address; true only when the transport accepted the message.
    // The hand-over runs on a worker thread within a time limit while this thread's event loop
    // goes on. Safe to call from any thread with an event loop.
    // For the preferences' test and other threads: the caller waits for the outcome.
    bool deliverMessage(const QString &body, const QString &subject, const QString &to);
    // Hands the message to a worker and returns at once, so a slow or hung server never holds
    // the caller: false when it cannot be sent at all (mail not set up, no usable address, no
    // password); otherwise done hears on this thread, within the time limit, whether the
    // transport accepted it.
    bool sendMessage(const QString &body, const QString &subject, const QString &to,
                     std::function<void(bool accepted)> done = {});
    bool isSending() const;
    // At quit: done is called once every message on its way has been accepted or given up;
    // false (done not called) when none is on its way.
    bool finishBeforeQuit(std::function<void()> done);

    bool is_email_address_valid(int which) const;
    void send_24_hour_test(const QString &address);
    void send_data(const QString &address, const QString &data);
    QString createDataForLocation(int locationIndex);
    QString getDataString(DataSelector selector, int locationIndex);
    // Once per completed weather cycle: the daily mails go out every 96th call.
    void check_email_test();
    // The preferences' test mail; an empty address sends nothing and answers true.
    bool test_email(const QString &address, MailTestSheet *which_window);

    int testMailTimer() const { return test_mail_timer; }
    // Why the last message sent from this object's thread was not sent (empty: it was).
    QString lastDeliveryProblem() const { return lastProblem; }

Q_SIGNALS:
    // Emitted on the calling thread for every message that could not be sent.
    void deliveryFailed(const QString &subject, const QString &to);

private:
    struct Outcome;
    struct Sending
    {
        QString subject, to;
        std::function<void(bool)> done;
        std::shared_ptr<MailDelivery::Cancel> cancel;
        std::shared_ptr<Outcome> outcome;
        QThread *worker = nullptr;   // owned; deleted once finished
        QTimer limit;
        bool started = false;
    };
    bool prepare(const QString &body, const QString &subject, const QString &to,
                 MailDelivery::Request *request);
    void notSent(const QString &subject, const QString &to, const QString &detail) const;
    void sendingEnded(Sending *entry);
    void startFirst();

    std::vector<std::unique_ptr<Sending>> sendings;
    std::function<void()> quitDone;
    QString locationNameOrNotInUse(int locationIndex) const;
    void logLine(const QString &text) const;

    QPointer<QObject> my_controller;
    DataManagerLookup dataManagerOf;
    QString settingsFile;   // for a send from another thread, which reads its own copy
    int test_mail_timer = 0;
    QString lastProblem;
};
