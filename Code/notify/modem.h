#pragma once
#include "platform/SerialPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class ProgramTimer;

// Sends a text message through a dial-up modem to the SMS message centre, in the paging
// protocol the centres take on their modem lines. The dialogue is a state machine stepped once a
// second by its own poll timer, so the main thread never waits on the modem. One
// message at a time; a second one while busy is logged and dropped.
class modem final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(modem)
public:
    static modem *sharedInstance();
    static modem *existingInstance();
    static void resetSharedInstance();
    explicit modem(QObject *parent = nullptr);
    ~modem() override;

    // Sends the text to the telephone number of the settings through their message centre.
    void sendSMS(const QString &text);
    // Starts a send: centre is the centre's number (a final CR may be given), message the
    // transaction fields (pager ID, CR, text, CR).
    void startSMS(const QString &centre, const QString &message);
    bool isSMSInProgress() const { return sms_in_progress; }
    void handleSMSPoll();
    // Writes the message block; false when the write failed.
    bool sendMessage();
    // Closes the port at shut-down; a send under way is abandoned.
    void quit();

    int smsState() const { return SMSState; }

Q_SIGNALS:
    // False while a send is under way: the preferences' SMS test waits for it.
    void canDoSMSTestChanged(bool canTest);
    // A send is over: accepted by the centre, or given up (or abandoned at shut-down).
    void sendFinished(bool accepted);

private:
    enum class Wait
    {
        Reply,
        NoDataYet,
        Error
    };

    Wait waitForReply();
    // Counts a tick of waiting for the centre; true (and the call failed) after too many.
    bool centreSilent();
    bool writeCommand(const QByteArray &bytes);
    bool openModemPort();
    void closePort();
    void endSend();
    void smsLog(const QString &text);
    void step();

    SerialPort port;
    ProgramTimer *pollTimer = nullptr;   // child
    QString SMSMessage;
    QString SMSCentreNumber;
    QByteArray replyBuffer;   // what has come of the reply being waited for
    QByteArray reply;         // the last whole reply
    bool sms_in_progress = false;
    bool accepted = false;
    bool port_is_open = false;
    int SMSState = 0;
    int sign_on_count = 0;
    int dial_delay_counter = 0;
    int id_count = 0;
    int message_retry_counter = 0;
    int sms_try_counter = 0;
};
