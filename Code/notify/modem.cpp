/*
 * Delivers one text message at a time over a dial-up modem. sendSMS checks the stored numbers, and
 * startSMS prepares the message and the dial command and starts the poll timer. Each tick then
 * runs one numbered state: reset the modem, dial, wait for the sign-on prompt, log on, send the
 * block and wait for the verdict. State 18 hangs up a failed call and redials from state 0, while
 * state 17 hangs up and ends the send. The states share one tick counter for their time limits and
 * one buffer for incoming bytes.
 */
#include "modem.h"
#include "TapProtocol.h"
#include "base/LogManager.h"
#include "base/ProgramTimer.h"
#include "base/SharedServices.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/SwitchedLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// A reply this long counts as whole even without an end character, which keeps the buffer bounded.
constexpr qsizetype replyLimit = 255;
constexpr int answerTicks = 30;

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// The "=" is an end too, because the prompt "ID=" need not be followed by a line end; without it
// the sign-on would wait in the buffer.
bool endsReply(char last)
{
    return last == '\n' || last == '\r' || last == '=';
}

// Relies on the ATV0E0 of state 2: V0 makes the results numeric, and E0 stops the echo. An echoed
// dial command for a number ending in 5 would contain "5\r" and look like a connection.
bool isConnectCode(const QByteArray &reply)
{
    // The numeric CONNECT results for 2400, 9600 and 1200 bit/s.
    return reply.startsWith("10\r") || reply.contains("12\r") || reply.contains("5\r");
}
}   // namespace

modem *modem::sharedInstance()
{
    return SharedInstance<modem>::get();
}

modem *modem::existingInstance()
{
    return SharedInstance<modem>::existing();
}

void modem::resetSharedInstance()
{
    SharedInstance<modem>::reset();
}

modem::modem(QObject *parent) : QObject(parent), pollTimer(new ProgramTimer(1, true, this))
{
    connect(pollTimer, &ProgramTimer::fired, this, &modem::handleSMSPoll);
    LogManager::sharedInstance()->do_log_entry(QStringLiteral("SMS Manager loaded."));
}

modem::~modem()
{
    port.close();
}

void modem::smsLog(const QString &text)
{
    logSMSEntry(text);
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

// The two numbers have different roles: the centre's is dialled, while the mobile's travels inside
// the block as the pager ID.
void modem::sendSMS(const QString &text)
{
    const QString centre = settings()->stringForKey(Keys::SMSCentreNumber);
    if (centre.size() < 2) {
        smsLog(QStringLiteral("Could not send SMS alert as the SMS center number is not valid."));
        return;
    }
    const QString number = settings()->stringForKey(Keys::SMSTelNumber);
    if (number.size() < 2) {
        smsLog(QStringLiteral(
            "Could not send SMS alert as the mobile telephone number is not valid."));
        return;
    }
    startSMS(centre + QChar(TapProtocol::CR), TapProtocol::transactionFields(number, text));
}

void modem::startSMS(const QString &centre, const QString &message)
{
    if (sms_in_progress) {
        smsLog(QStringLiteral("SMS: Couldn't send SMS as SMS is sending an SMS."));
        return;
    }
    sms_in_progress = true;
    accepted = false;
    sms_try_counter = 0;
    // Nothing touches the modem yet: the port is opened by state 0 on the first tick, so the
    // caller returns at once.
    SMSState = 0;
    bool cut = false;
    // blockFields leaves only ASCII, so keeping the bytes in a QString and turning them back in
    // sendMessage loses nothing.
    SMSMessage = QString::fromLatin1(TapProtocol::blockFields(message, &cut));
    if (cut) {
        smsLog(QStringLiteral("SMS: The message is longer than one TAP block holds; it is cut to "
                              "%1 characters.")
                   .arg(TapProtocol::maximumFields));
    }
    // The line end goes first, because plainText would turn it into a space. "12345\r" becomes
    // "ATDT12345\r".
    QString number = centre;
    while (number.endsWith(u'\r') || number.endsWith(u'\n'))
        number.chop(1);
    // A control character inside the number would end the dial command early.
    SMSCentreNumber =
        QStringLiteral("ATDT") + TapProtocol::plainText(number) + QChar(TapProtocol::CR);
    Q_EMIT canDoSMSTestChanged(false);
    pollTimer->start();
}

bool modem::openModemPort()
{
    const QString path =
        SerialPort::findModemDevice(settings()->stringForKey(Keys::SMSModemDevice).trimmed());
    if (path.isEmpty()) {
        std::printf("No modem port found.\n");
        std::fflush(stdout);
        logEntry(QStringLiteral("SMS: No modem found (set SMSModemDevice to its device); the SMS "
                                "was not sent."));
        return false;
    }
    std::printf("Nivo: Modem BSD path is: %s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);
    QString problem;
    const bool opened = port.open(path, &problem);
    // The notices are fetched before the result is looked at, so they reach the log for a failed
    // open as well.
    for (const QString &notice : port.takeNotices())
        smsLog(notice);
    if (!opened) {
        logError(QStringLiteral("SMS: Couldn't open the modem port %1 (%2); the SMS was not sent.")
                     .arg(path, problem));
        return false;
    }
    port_is_open = true;
    // Bytes left from an earlier call would be read as the start of the modem's first reply.
    replyBuffer.clear();
    return true;
}

void modem::closePort()
{
    // Makes a second call harmless, so quit can close without knowing whether a call is open.
    if (!port_is_open)
        return;
    port.close();
    for (const QString &notice : port.takeNotices())
        smsLog(notice);
    port_is_open = false;
    replyBuffer.clear();
    smsLog(QStringLiteral("MODEM: Modem port is closed."));
}

// The busy flag is cleared before the signals go out, so a directly connected slot may start the
// next send. That send sets the state anew, so a caller must return right after this and leave
// SMSState alone.
void modem::endSend()
{
    pollTimer->stop();
    sms_in_progress = false;
    Q_EMIT canDoSMSTestChanged(true);
    Q_EMIT sendFinished(accepted);
}

// A partly written command counts as failed, since the modem would wait for the rest of it.
bool modem::writeCommand(const QByteArray &bytes)
{
    return port.write(bytes) == bytes.size();
}

modem::Wait modem::waitForReply()
{
    // A reply that comes in over more than one tick is kept until its end arrives: dropping the
    // first part would make its rest look like a different reply.
    for (;;) {
        int error = 0;
        // The room left is above 0 here, because a full buffer has already been handed over as a
        // reply.
        const SerialPort::ReadStatus status =
            port.read(&replyBuffer, replyLimit - replyBuffer.size(), &error);
        switch (status) {
        case SerialPort::ReadStatus::Data:
            // Only the last byte is tested, so several lines that arrive together form one reply.
            // The states therefore search within a reply and do not compare it whole.
            if (replyBuffer.size() >= replyLimit || endsReply(replyBuffer.back())) {
                reply = std::exchange(replyBuffer, {});
                smsLog(QStringLiteral("SMS: Received  \"%1\" from modem.")
                           .arg(TapProtocol::printable(reply)));
                return Wait::Reply;
            }
            // The end has not come yet, so reading goes on until the port is empty; the part
            // received stays in replyBuffer for the next tick.
            continue;
        case SerialPort::ReadStatus::NoData:
            return Wait::NoDataYet;
        // The end of the stream counts as an empty reply, so a state that looks for a certain text
        // finds no match.
        case SerialPort::ReadStatus::EndOfFile:
            replyBuffer.clear();
            reply.clear();
            smsLog(QStringLiteral("SMS: Received  \"\" from modem."));
            return Wait::Reply;
        case SerialPort::ReadStatus::Error:
            replyBuffer.clear();
            smsLog(QStringLiteral("Error reading from modem - %1(%2).")
                       .arg(QString::fromLocal8Bit(std::strerror(error)))
                       .arg(error));
            return Wait::Error;
        }
    }
}

void modem::handleSMSPoll()
{
    // The function is public and the first state is 0, so a call while idle would otherwise dial
    // without a message.
    if (!sms_in_progress)
        return;
    step();
}

// Runs one state for each call. A state names its successor and returns, so writing a command and
// waiting for its answer fall on different ticks.
void modem::step()
{
    switch (SMSState) {
    case 0:
        smsLog(QStringLiteral("SMS: Starting call to message center."));
        // A port that is missing or does not open ends the send at once; the redials of state 18
        // are for calls that got further.
        if (!openModemPort()) {
            endSend();
            return;
        }
        if (!writeCommand(QByteArrayLiteral("ATZ\r"))) {
            smsLog(QStringLiteral("MODEM: Couldn't talk to modem (1)."));
            SMSState = 17;
            return;
        }
        // The counter serves the waits of several states, so it is set to 0 before a new phase;
        // otherwise the ticks of the last one would shorten it.
        sign_on_count = 0;
        SMSState = 1;
        return;
    case 1:
    // State 1 waits for the answer to ATZ and state 3 for the one to ATV0E0. The text is not
    // looked at: any whole reply moves on.
    case 3: {
        if (++sign_on_count > 30) {
            smsLog(
                SMSState == 1
                    ? QStringLiteral("Timed out waiting for modem to talk to me - hanging up")
                    : QStringLiteral("Timed out waiting for modem to reply to v0e0 - hanging up"));
            SMSState = 18;
            return;
        }
        const Wait wait = waitForReply();
        if (wait == Wait::Error) {
            smsLog(SMSState == 1 ? QStringLiteral("MODEM: Couldn't talk to modem (2).")
                                 : QStringLiteral("MODEM: Couldn't talk to modem (3)."));
            SMSState = 18;
        } else if (wait == Wait::Reply) {
            SMSState = SMSState == 1 ? 2 : 4;
        }
        return;
    }
    case 2:
        if (!writeCommand(QByteArrayLiteral("ATV0E0\r"))) {
            smsLog(QStringLiteral("MODEM: Couldn't set numeric error codes."));
            SMSState = 17;
            return;
        }
        sign_on_count = 0;
        SMSState = 3;
        return;
    case 4: {
        sign_on_count = 0;
        const QByteArray dial = SMSCentreNumber.toLatin1();
        if (!writeCommand(dial)) {
            SMSState = 18;
            return;
        }
        smsLog(QStringLiteral("MODEM: Sent  \"%1\"").arg(TapProtocol::printable(dial)));
        // State 5 lets 8 ticks pass before state 6 starts to read; they do not count towards its
        // limit of 90.
        dial_delay_counter = 8;
        SMSState = 5;
        return;
    }
    case 5:
        if (--dial_delay_counter <= 0)
            SMSState = 6;
        return;
    case 6: {
        if (++sign_on_count > 90) {
            smsLog(
                QStringLiteral("MODEM: Timed out waiting for SMS center to answer - hanging up"));
            SMSState = 18;
            return;
        }
        const Wait wait = waitForReply();
        if (wait == Wait::Error) {
            SMSState = 18;
        } else if (wait == Wait::Reply) {
            // Any other result, such as a busy line, fails this call and leads to a redial.
            if (isConnectCode(reply)) {
                SMSState = 8;
            } else {
                smsLog(QStringLiteral("SMS: Couldn't contact SMS center number."));
                SMSState = 18;
            }
        }
        return;
    }
    case 8:
        smsLog(QStringLiteral("Modem: Connected."));
        id_count = 0;
        sign_on_count = 0;
        SMSState = 9;
        return;
    // States 9 and 10 alternate: one tick sends a CR, the next looks for an answer. The limit of
    // 30 counts the CRs, so a silent centre is given about 60 ticks.
    case 9:
        if (++sign_on_count > 30) {
            smsLog(QStringLiteral("SMS: Timed out waiting for SMS center to send me a sign-on "
                                  "message - hanging up"));
            SMSState = 18;
            return;
        }
        writeCommand(QByteArrayLiteral("\r"));
        smsLog(QStringLiteral("TAP: Sent <CR>."));
        SMSState = 10;
        return;
    case 10: {
        const Wait wait = waitForReply();
        if (wait == Wait::Error) {
            SMSState = 18;
        } else if (wait == Wait::NoDataYet) {
            SMSState = 9;
        } else if (reply.contains("ID=")) {
            sign_on_count = 0;
            SMSState = 12;
        } else if (id_count <= 4) {
            // Five replies without "ID=" are passed over, for example a greeting ahead of the
            // prompt; the sixth ends the call.
            ++id_count;
            SMSState = 9;
        } else {
            smsLog(QStringLiteral("TAP: Didn't get 'ID=' response."));
            SMSState = 18;
        }
        return;
    }
    case 11: {
        if (centreSilent())
            return;
        const Wait wait = waitForReply();
        if (wait == Wait::Error) {
            smsLog(QStringLiteral("TAP: Got error whilst waiting for reply from <ESC>PG1<CR>."));
            SMSState = 18;
        } else if (wait == Wait::Reply) {
            if (reply.contains("\x06\r")) {
                // Set here and not in state 13, which is entered again for each repeat and would
                // then never reach the limit.
                message_retry_counter = 0;
                SMSState = 13;
            } else if (reply.contains("ID=")) {
                // The prompt has come again, so the log-on is repeated. The tick counter runs on,
                // which makes all repeats share one time limit.
                SMSState = 12;
            } else {
                smsLog(QStringLiteral("TAP: Didn't get 'ACK response to <ESC>PG1<CR>."));
                SMSState = 18;
            }
        }
        return;
    }
    case 12:
        writeCommand(QByteArrayLiteral("\x1bPG1\r"));
        smsLog(QStringLiteral("SMS: TAP: Sent <ESC>PG1<CR>"));
        SMSState = 11;
        return;
    case 13:
        // Each transmission of the block gets its full waiting time.
        sign_on_count = 0;
        if (!sendMessage()) {
            smsLog(QStringLiteral("TAP: Couldn't write the message block to the modem."));
            SMSState = 18;
            return;
        }
        smsLog(QStringLiteral("TAP: Message sent. Waiting to see if it was accepted."));
        SMSState = 14;
        return;
    case 14: {
        if (centreSilent())
            return;
        const Wait wait = waitForReply();
        if (wait == Wait::Error) {
            smsLog(QStringLiteral(
                "TAP: Got error whilst waiting to see if our message was accepted."));
            SMSState = 18;
        } else if (wait == Wait::Reply) {
            // An acceptance is an ACK between two CRs or the word in any case. A reply with ESC [
            // p and no NAK (0x15) leaves the state as it is and costs no retry; any other reply
            // counts as a refusal.
            if (reply.contains("\r\x06\r") || reply.toLower().contains("accepted")) {
                smsLog(QStringLiteral("TAP: Message accepted."));
                accepted = true;
                SMSState = 15;
            } else if (reply.contains("\x1b[p") && !reply.contains('\x15')) {
                // The centre's go-ahead after the log-on, late: the answer to the block follows.
            } else if (++message_retry_counter <= 2) {
                smsLog(QStringLiteral("TAP: Retrying message"));
                SMSState = 13;
            } else {
                smsLog(QStringLiteral("TAP: Tried to send message 3 times. Failed."));
                // The first two refusals send the block again, and the third ends here. It leads
                // to state 17, not 18, so a refused message is not redialled, and accepted stays
                // false.
                SMSState = 15;
            }
        }
        return;
    }
    case 15:
        SMSState = 17;
        return;
    case 17:
        smsLog(QStringLiteral("SMS: Hanging up."));
        closePort();
        endSend();
        return;
    case 18:
        // Nine failed calls lead to a redial. The tenth raises the counter to 10 and goes to state
        // 17, which closes the port.
        if (++sms_try_counter <= 9) {
            smsLog(QStringLiteral("SMS: Hanging up."));
            closePort();
            smsLog(QStringLiteral("SMS: Retrying."));
            SMSState = 0;
        } else {
            smsLog(QStringLiteral("SMS: ***Giving up sending SMS after trying 10 times***"));
            SMSState = 17;
        }
        return;
    default:
        smsLog(QStringLiteral("Error in modem:handleSMSPoll - hit default"));
        // Ending through state 17 clears the busy flag; staying in an unknown state would block
        // later messages.
        SMSState = 17;
        return;
    }
}

bool modem::centreSilent()
{
    // Without a limit here a centre that stops answering would hold the modem, and every later
    // message, for good.
    if (++sign_on_count <= answerTicks)
        return false;
    // Reached on tick 31 of the wait. The next state is set already, so the caller has to return
    // without reading.
    smsLog(QStringLiteral("TAP: Timed out waiting for the SMS center to answer - hanging up"));
    SMSState = 18;
    return true;
}

bool modem::sendMessage()
{
    // The block is built from the stored fields each time, so a repeat sends the same bytes.
    const QByteArray block = TapProtocol::block(SMSMessage.toLatin1());
    if (!writeCommand(block))
        return false;
    smsLog(QStringLiteral("TAP: Sent %1").arg(TapProtocol::printable(block)));
    return true;
}

void modem::quit()
{
    // Remembered because the flag is cleared at once, while the signals go out last, when the port
    // is closed.
    const bool wasSending = sms_in_progress;
    if (wasSending) {
        pollTimer->stop();
        sms_in_progress = false;
        // The alert's log already says the message is on its way.
        smsLog(QStringLiteral(
            "SMS: Quitting before the message center accepted the SMS; it was not sent."));
    }
    closePort();
    if (wasSending) {
        Q_EMIT canDoSMSTestChanged(true);
        Q_EMIT sendFinished(false);
    }
}
