/*
 * Composes the daily and test mails and hands each finished message to a worker thread, reporting
 * a failure through the log and a signal. prepare comes first on both sending paths and can refuse
 * before a thread exists. deliverMessage then waits in a nested event loop, while sendMessage
 * appends to the sendings queue, which runs one worker at a time and moves on when sendingEnded
 * removes an entry. Worker and sender share an outcome and a cancel object through shared
 * pointers. The queue has no lock and belongs to the manager's own thread.
 */
#include "MailManager.h"
#include "MailDelivery.h"
#include "MailMessage.h"
#include "MailTestSheet.h"
#include "MailTransportSettings.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/OMMiscLib.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "platform/SecretStore.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {
// Time for the worker to report a cancelled hand-over.
constexpr int cancelGraceMs = 2000;

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}
}   // namespace

// What a worker leaves for the sender. accepted and error are plain fields, to be read only after
// done is seen true or the worker has been waited for.
struct MailManager::Outcome
{
    std::atomic<bool> done = false;
    bool accepted = false;
    QString error;
};

MailManager *MailManager::sharedInstance()
{
    return SharedInstance<MailManager>::get();
}

void MailManager::resetSharedInstance()
{
    SharedInstance<MailManager>::reset();
}

MailManager::MailManager(QObject *parent)
    : QObject(parent), settingsFile(SettingsStore::sharedInstance()->fileName())
{
    // Once, on the main thread, before any worker uses the library.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The controller is held through a QPointer, which turns null when it is destroyed; getDataString
// then stops calling the lookup.
void MailManager::set_controller(QObject *controller, DataManagerLookup dataManagers)
{
    my_controller = controller;
    dataManagerOf = std::move(dataManagers);
}

void MailManager::logLine(const QString &text) const
{
    if (QThread::currentThread() == thread())
        LogManager::sharedInstance()->do_log_entry(text);
    else
        NSLog(text);
}

// Fills request with settings, password and finished bytes before a worker exists. Transport,
// recipient and password are checked in that order, and the first failure ends the preparation.
bool MailManager::prepare(const QString &body, const QString &subject, const QString &to,
                          MailDelivery::Request *request)
{
    const bool ownThread = QThread::currentThread() == thread();
    // Another thread (the watchdog's, while this one may hang) reads the settings file itself.
    std::unique_ptr<SettingsStore> ownCopy;
    if (!ownThread) {
        ownCopy = std::make_unique<SettingsStore>(settingsFile);
        ownCopy->registerStandardDefaults();
    }
    const SettingsStore &store = ownCopy ? *ownCopy : *settings();

    // lastProblem has no lock, so other threads leave it alone. Clearing it first keeps it empty
    // when the message goes out.
    if (ownThread)
        lastProblem.clear();
    // Common exit for a refusal: line is a finished text for the log, detail a reason that notSent
    // wraps with subject and recipient. Callers fill one of the two.
    auto refuse = [&](const QString &line, const QString &detail) {
        if (ownThread)
            lastProblem = detail.isEmpty() ? line : detail;
        if (!line.isEmpty())
            logLine(line);
        if (!detail.isEmpty())
            notSent(subject, to, detail);
        Q_EMIT deliveryFailed(subject, to);
        return false;
    };

    QString problem;
    if (!MailTransportSettings::read(store, &request->settings, &problem))
        return refuse(Localization::text(problem), {});
    const QString address = to.trimmed();
    if (!MailMessage::isUsableAddress(address))
        return refuse({}, QStringLiteral("the recipient is not a usable address"));
    // Sendmail, or a server without a login, never touches the secret store.
    if (request->settings.transport == MailTransportSettings::Transport::Smtp &&
        !request->settings.user.isEmpty()) {
        QString error;
        if (!SecretStore::readPassword(QString::fromLatin1(SecretStore::smtpAccount),
                                       &request->password, &error))
            return refuse(NivoFormat::format(L("E-mail is not set up: no SMTP password could be "
                                               "read (%@); store it with \"nivostat password "
                                               "smtp\"."),
                                             {error}),
                          {});
    }

    MailMessage message;
    message.from = request->settings.from;
    message.to = address;
    message.subject = subject;
    message.body = body;
    message.date = QDateTime::currentDateTime();
    message.messageId = MailMessage::newMessageId(message.from);
    request->from = message.from;
    request->to = address;
    request->smtpMessage = message.toBytes("\r\n");
    request->sendmailMessage = message.toBytes("\n");
    request->cancel = std::make_shared<MailDelivery::Cancel>();
    return true;
}

// headerText flattens control characters, so a subject with a line break stays on one log line.
// The three-argument arg fills all places in one pass, so a "%2" inside a subject stays as text.
void MailManager::notSent(const QString &subject, const QString &to, const QString &detail) const
{
    NSLog(QStringLiteral("MailManager: the message \"%1\" to '%2' was not sent: %3")
              .arg(MailMessage::headerText(subject), MailMessage::headerText(to), detail));
}

// Waits in a nested event loop, so other slots and timers of the calling thread can run before it
// returns. The two waits are limited to 30000 ms for the hand-over and 2000 ms after cancelling.
bool MailManager::deliverMessage(const QString &body, const QString &subject, const QString &to)
{
    MailDelivery::Request request;
    if (!prepare(body, subject, to, &request))
        return false;

    // The worker shares nothing with this thread but the outcome and the means to cancel it,
    // which outlive either side.
    auto outcome = std::make_shared<Outcome>();
    auto cancel = request.cancel;
    QThread *worker = QThread::create([request = std::move(request), outcome] {
        QString error;
        outcome->accepted = MailDelivery::deliver(request, &error);
        outcome->error = error;
        // Set last: a thread that sees done as true also sees accepted and error as written above.
        outcome->done = true;
    });
    worker->setObjectName(QStringLiteral("mail"));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // The thread object is freed through the calling thread's event loop, so worker must not be
    // used once the loop has run.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    limit.start(MailDelivery::timeLimitMs);
    worker->start();
    loop.exec();
    // done decides, not timedOut, because the worker may finish just as the timer fires.
    if (!outcome->done) {
        // Too slow, or the program quits: the server's connection is shut and the worker ends.
        cancel->cancel();
        // The same timer now limits the wait for the cancelled worker. If that one reports in
        // time, its own result is used.
        limit.start(cancelGraceMs);
        loop.exec();
    }

    QString detail;
    if (!outcome->done)
        detail = timedOut ? QStringLiteral("no answer within %1 seconds")
                                .arg(MailDelivery::timeLimitMs / 1000)
                          : QStringLiteral("the program is quitting");
    else if (!outcome->accepted)
        detail = outcome->error;
    if (detail.isEmpty())
        return true;
    if (QThread::currentThread() == thread())
        lastProblem = detail;
    notSent(subject, to, detail);
    Q_EMIT deliveryFailed(subject, to);
    return false;
}

// A false return comes from prepare alone, and done is then dropped uncalled; after true, the
// answer comes through sendingEnded. It changes sendings without a lock, so call it on the
// manager's own thread.
bool MailManager::sendMessage(const QString &body, const QString &subject, const QString &to,
                              std::function<void(bool)> done)
{
    MailDelivery::Request request;
    if (!prepare(body, subject, to, &request))
        return false;

    auto sending = std::make_unique<Sending>();
    Sending *entry = sending.get();
    entry->subject = subject;
    entry->to = to;
    entry->done = std::move(done);
    entry->cancel = request.cancel;
    auto outcome = std::make_shared<Outcome>();
    entry->outcome = outcome;
    entry->worker = QThread::create([request = std::move(request), outcome] {
        QString error;
        outcome->accepted = MailDelivery::deliver(request, &error);
        outcome->error = error;
        outcome->done = true;
    });
    entry->worker->setObjectName(QStringLiteral("mail"));
    // The transport has its own time limit; this one holds should it not keep it.
    entry->limit.setSingleShot(true);
    // The timer is part of the entry, so it cannot fire once the entry is gone.
    connect(&entry->limit, &QTimer::timeout, this, [entry] { entry->cancel->cancel(); });
    connect(entry->worker, &QThread::finished, this, [this, entry] { sendingEnded(entry); });
    sendings.push_back(std::move(sending));
    // One message at a time, in the order they were sent.
    if (sendings.size() == 1)
        startFirst();
    return true;
}

// The started flag makes a second call harmless. That happens when a done callback sends a new
// message: the ended entry is already removed, so sendMessage finds a queue of one and starts it,
// and sendingEnded then calls here for the same entry.
void MailManager::startFirst()
{
    if (sendings.empty())
        return;
    Sending *entry = sendings.front().get();
    if (entry->started)
        return;
    entry->started = true;
    // The clock starts with the worker, not on queueing, so waiting behind others costs a message
    // none of its 32000 ms.
    entry->limit.start(MailDelivery::timeLimitMs + cancelGraceMs);
    entry->worker->start();
}

void MailManager::sendingEnded(Sending *entry)
{
    const auto found = std::find_if(sendings.begin(), sendings.end(),
                                    [entry](const auto &item) { return item.get() == entry; });
    if (found == sendings.end())
        return;
    // Taken out before any callback runs, so done and the signal's receivers see the queue without
    // this message and may send another.
    std::unique_ptr<Sending> ended = std::move(*found);
    sendings.erase(found);
    // finished is emitted shortly before the thread has really ended, and a QThread must not be
    // deleted while it runs.
    ended->worker->wait();
    delete ended->worker;
    const bool accepted = ended->outcome->done && ended->outcome->accepted;
    if (!accepted) {
        notSent(ended->subject, ended->to,
                ended->outcome->error.isEmpty() ? QStringLiteral("no answer within %1 seconds")
                                                      .arg(MailDelivery::timeLimitMs / 1000)
                                                : ended->outcome->error);
        Q_EMIT deliveryFailed(ended->subject, ended->to);
    }
    if (ended->done)
        ended->done(accepted);
    // Checked after done, which may have queued another message; the quit call waits for that one
    // too. The exchange clears the callback before it runs, so it is called once.
    if (!sendings.empty())
        startFirst();
    else if (quitDone)
        std::exchange(quitDone, nullptr)();
}

bool MailManager::finishBeforeQuit(std::function<void()> done)
{
    if (sendings.empty())
        return false;
    quitDone = std::move(done);
    return true;
}

bool MailManager::isSending() const
{
    return !sendings.empty();
}

MailManager::~MailManager()
{
    // Messages still on their way are given up; their workers end once the connection is shut.
    for (const auto &entry : sendings)
        entry->cancel->cancel();
    // All were cancelled before this first wait, so the workers wind down side by side. A queued
    // message whose worker never started is not running and is deleted at once. No done callback
    // is called for any of them.
    for (const auto &entry : sendings) {
        if (entry->worker->isRunning())
            entry->worker->wait(cancelGraceMs);
        // One that still runs is left to end with the process rather than waited for.
        if (!entry->worker->isRunning())
            delete entry->worker;
    }
}

// Tells only that address 1 or 2 is filled in; its form is checked later in prepare.
bool MailManager::is_email_address_valid(int which) const
{
    if (which != 1 && which != 2)
        return false;
    return !settings()->stringForKey(Keys::Email.ofNumber(which)).isEmpty();
}

QString MailManager::locationNameOrNotInUse(int locationIndex) const
{
    if (!settings()->boolForKey(Keys::LocationInUse.ofIndex(locationIndex)))
        return L("Not In Use");
    return settings()->stringForKey(Keys::Location.ofIndex(locationIndex));
}

void MailManager::send_24_hour_test(const QString &address)
{
    const QString body =
        NivoFormat::format(Localization::text(QStringLiteral("mail1")),
                           {locationNameOrNotInUse(0), locationNameOrNotInUse(1),
                            locationNameOrNotInUse(2), settings()->stringForKey(Keys::UserText)});
    const QString sent =
        NivoFormat::format(L("Email: Daily Email sent to %@ with no error"), {address});
    const QString failed = NivoFormat::format(
        L("***Email: Couldn't send Daily Test Email to %@***. Mail failure."), {address});
    // done is called only after sendMessage returned true, so a failure is logged either here or
    // in the callback, never twice.
    if (!sendMessage(body, L("Nivo Daily Email"), address,
                     [this, sent, failed](bool accepted) { logLine(accepted ? sent : failed); }))
        logLine(failed);
}

void MailManager::send_data(const QString &address, const QString &data)
{
    const QString body = data + L("\n\nUser Text: ") + settings()->stringForKey(Keys::UserText) +
                         L("\n\nEND MESSAGE\n");
    const QString sent =
        NivoFormat::format(L("Email: Daily Data Email sent to %@ with no error"), {address});
    const QString failed = NivoFormat::format(
        L("***Email: Couldn't send Daily Data Email to %@***. Mail failure."), {address});
    if (!sendMessage(body, L("Nivo Daily Data Email"), address,
                     [this, sent, failed](bool accepted) { logLine(accepted ? sent : failed); }))
        logLine(failed);
}

// Writes 96 values, index 95 first and the latest, index 0, last, with a line end after every
// eighth: 12 rows. All but pressure go through OMroundf. Without a live controller, a lookup or a
// manager for the place, the text is empty.
QString MailManager::getDataString(DataSelector selector, int locationIndex)
{
    NivoDataManager *manager =
        my_controller && dataManagerOf ? dataManagerOf(locationIndex) : nullptr;
    if (!manager)
        return {};
    QString table;
    for (int index = dailyCycles - 1, written = 1; index >= 0; --index, ++written) {
        float value = manager->value(selector, index);
        if (selector != SelectorPressure)
            value = OMMiscLib::OMroundf(value);
        if (value == 0.0f)
            value = 0.0f;   // no "-0"
        table += QString::number(double(value), 'g', 7);
        table += written % 8 == 0 ? u'\n' : u'\t';
    }
    return table;
}

QString MailManager::createDataForLocation(int locationIndex)
{
    QString text =
        L("\n\nData for ") +
        NivoFormat::format(L("%@ follows"),
                           {settings()->stringForKey(Keys::Location.ofIndex(locationIndex))});
    const struct
    {
        BoolKey key;
        const char *heading;
        DataSelector selector;
    } tables[] = {
        {Keys::emailTemperature, "\n\nTemperature\n", SelectorTemperature},
        {Keys::emailDewpoint, "\n\nDewpoint\n", SelectorDewpoint},
        {Keys::emailWindspeed, "\n\nWindspeed\n", SelectorWindspeed},
        {Keys::emailPressure, "\n\nPressure\n", SelectorPressure},
    };
    for (const auto &table : tables) {
        if (settings()->boolForKey(table.key))
            text += L(table.heading) + getDataString(table.selector, locationIndex);
    }
    return text;
}

// Calls 1 to 95 return at the counter; the 96th finds 96 above 95 and sets it back to 0 before
// sending. The count lives in memory, so a restart begins a new round.
void MailManager::check_email_test()
{
    TimeBaseManager *timeBase = TimeBaseManager::sharedInstance();
    const QDateTime now = timeBase->getCurrentTimeAsDate();
    const QString nowText = NivoFormat::formatDate(QStringLiteral("%H:%M:%S %d-%b-%y"), now);
    const QString earlierText =
        NivoFormat::formatDate(QStringLiteral("%H:%M on %d-%b-%y"), now.addSecs(-86400));

    if (++test_mail_timer <= dailyCycles - 1)
        return;
    test_mail_timer = 0;

    if (settings()->boolForKey(Keys::DailyTestEmail)) {
        for (int which : {1, 2})
            if (is_email_address_valid(which))
                send_24_hour_test(settings()->stringForKey(Keys::Email.ofNumber(which)));
    }
    // A bit mask of places: 5 (binary 101) gives places 0 and 2, and 0 means no data mail.
    const qint64 locations = settings()->integerForKey(Keys::emailDataMenu);
    if (locations == 0)
        return;
    NSLogVerbose(QStringLiteral("Processing Daily Data for email..."));
    QString data = L("Nivo Daily Data Message posted at ") + nowText +
                   L("\n\nNote: The latest sample is last in these tables. The first data entry "
                     "per table corresponds to ") +
                   earlierText;
    for (int index = 0; index < 3; ++index)
        if (locations & (qint64(1) << index))
            data += createDataForLocation(index);
    for (int which : {1, 2})
        if (is_email_address_valid(which))
            send_data(settings()->stringForKey(Keys::Email.ofNumber(which)), data);
    NSLogVerbose(QStringLiteral("Daily Data Email done."));
}

// Uses deliverMessage rather than the queue because the return value and the window need the
// result. which_window may be null; then only the log tells.
bool MailManager::test_email(const QString &address, MailTestSheet *which_window)
{
    if (address.isEmpty())
        return true;
    const QString body =
        NivoFormat::format(Localization::text(QStringLiteral("test1")),
                           {locationNameOrNotInUse(0), locationNameOrNotInUse(1),
                            locationNameOrNotInUse(2), settings()->stringForKey(Keys::UserText)});
    if (deliverMessage(body, L("Nivo Test Email."), address)) {
        logLine(NivoFormat::format(L("Test email sent to %@ OK."), {address}));
        if (which_window)
            which_window->showMailTestSheet(
                L("Mail Test OK"),
                NivoFormat::format(L("Nivo has successfully sent a test email to %@."), {address}),
                L("OK"));
        return true;
    }
    logLine(L("Email: Test failed. Couldn't send error."));
    if (which_window)
        which_window->showMailTestSheet(
            L("Mail Test Failed"),
            NivoFormat::format(Localization::text(QStringLiteral("test2")), {address}), L("OK"));
    return false;
}
