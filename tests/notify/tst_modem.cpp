/*
 * Drives whole modem sends, from sendSMS to the closed port, against a simulated modem and a clock
 * advanced by hand. The fixture points the settings at the simulated device; a test then scripts
 * the answers of the line, calls sendSMS and lets runSend alternate a clock tick with a turn of
 * the line. The outcome is read from two sides: the numbers and blocks the line received, and how
 * often a phrase stands in the log. Modem, settings and log are shared instances, so a test builds
 * its fixture before it uses them.
 */
#include "ManualClock.h"
#include "SimulatedModem.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "notify/modem.h"
#include "settings/SettingsStore.h"

#include <QTest>

using BlockAnswer = SimulatedModem::BlockAnswer;
// QTest keeps table values by metatype, so a type used with addColumn and QFETCH has to be known
// there. The macro belongs at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(SimulatedModem::BlockAnswer)
Q_DECLARE_METATYPE(QList<BlockAnswer>)

namespace {
const QString centreNumber = QStringLiteral("01632960123");
// Its 11 digits also take up room in a block, which matters for the longest text in
// theTextReachesTheCentreAsPlainText_data.
const QString telephoneNumber = QStringLiteral("07700900123");

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

QString logText()
{
    return LogManager::sharedInstance()->logText();
}

// Counts in the whole log, so an expected number covers everything logged so far, not just the
// last call. A phrase inside a longer message counts too.
int occurrences(const QString &text)
{
    return int(logText().count(text));
}

// States whose step writes to the modem: the simulated modem waits for those bytes.
bool writes(int state)
{
    // The numbers are values of smsState() read before a tick, and they have to follow the state
    // machine of modem. If a writing state were left out, serve would get no waiting time and
    // could look before the bytes arrive.
    return state == 0 || state == 2 || state == 4 || state == 9 || state == 12 || state == 13;
}

// A profile whose modem is the simulated one, with valid numbers.
struct ModemFixture
{
    // Declared before the line, so the profile is built first and destroyed last.
    TestProfile profile;
    SimulatedModem line;

    ModemFixture()
    {
        // The defaults go in first and the three values that differ go over them. A test that
        // wants other values has to set them after building the fixture.
        TestProfile::registerDefaults();
        settings()->setObject(line.devicePath(), QStringLiteral("SMSModemDevice"));
        settings()->setObject(centreNumber, QStringLiteral("SMSCentreNumber"));
        settings()->setObject(telephoneNumber, QStringLiteral("SMSTelNumber"));
    }

    // Lets the poll timer tick, once a second, until the send is over; the ticks it took.
    int runSend(int limit = 4000)
    {
        modem *smsModem = modem::sharedInstance();
        int ticks = 0;
        // With nothing in progress the loop returns 0 at once. The limit keeps a send that never
        // finishes from hanging the test: 4000 ticks are 4000 seconds on the manual clock, and the
        // caller then finds the send still in progress.
        while (smsModem->isSMSInProgress() && ticks < limit) {
            // Read before the clock moves, because the tick runs the step of this state and may
            // change it. Read afterwards, it could name the next step and the wait would be chosen
            // for the wrong one.
            const int state = smsModem->smsState();
            profile.clock()->advance(1);
            // The line has its turn after the tick, so an answer it gives is there for the next
            // one.
            line.serve(writes(state) ? 5000 : 0);
            ++ticks;
        }
        return ticks;
    }
};
}   // namespace

class tst_modem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theCentreAcceptsTheMessage_data();
    void theCentreAcceptsTheMessage();
    void rejectedBlocksAreSentAtMostThreeTimes_data();
    void rejectedBlocksAreSentAtMostThreeTimes();
    void failedCallsAreRetriedUpToTenTimes_data();
    void failedCallsAreRetriedUpToTenTimes();
    void aSilentCentreDoesNotHoldTheModem_data();
    void aSilentCentreDoesNotHoldTheModem();
    void aReplyInTwoPartsIsOneReply();
    void aSecondMessageWhileSendingIsDropped();
    void invalidNumbersAreRefused_data();
    void invalidNumbersAreRefused();
    void theTextReachesTheCentreAsPlainText_data();
    void theTextReachesTheCentreAsPlainText();
    void noModemEndsTheSendAtOnce();
    void withoutTheSmsLogNothingIsLogged();
    void quitAbandonsTheSend();
};

void tst_modem::theCentreAcceptsTheMessage_data()
{
    QTest::addColumn<BlockAnswer>("answer");
    QTest::newRow("CR ACK CR") << BlockAnswer::Ack;
    QTest::newRow("accepted in words") << BlockAnswer::AcceptedInWords;
    QTest::newRow("go-ahead first") << BlockAnswer::GoAheadThenAck;
}

void tst_modem::theCentreAcceptsTheMessage()
{
    QFETCH(BlockAnswer, answer);
    ModemFixture fixture;
    QVERIFY(fixture.line.isOpen());
    fixture.line.blockAnswers = {answer};

    modem::sharedInstance()->sendSMS(QStringLiteral("Ice Warning for Glasgow triggered!"));
    // sendSMS only starts the send; the steps run in the ticks of runSend.
    QVERIFY(modem::sharedInstance()->isSMSInProgress());
    fixture.runSend();

    QVERIFY(!modem::sharedInstance()->isSMSInProgress());
    QCOMPARE(fixture.line.dialled, QStringList{centreNumber});
    QCOMPARE(fixture.line.blocks.size(), 1);
    QCOMPARE(fixture.line.blocks[0].pagerId, telephoneNumber.toLatin1());
    QCOMPARE(fixture.line.blocks[0].text, QByteArray("Ice Warning for Glasgow triggered!"));
    QVERIFY(fixture.line.blocks[0].checksumOk);
    QCOMPARE(occurrences(QStringLiteral("TAP: Message accepted.")), 1);
    // The log tells two kinds of repeat apart: a TAP retry sends the block again within the same
    // call, an SMS retry starts a new call. This send needs neither.
    QCOMPARE(occurrences(QStringLiteral("TAP: Retrying message")), 0);
    QCOMPARE(occurrences(QStringLiteral("SMS: Retrying.")), 0);
    QVERIFY(logText().contains(QStringLiteral("Modem: Connected.")));
    // The closing message has to be the last one, so nothing may be logged after the port is
    // closed.
    QVERIFY(logText().endsWith(QStringLiteral("MODEM: Modem port is closed.")));
    QCOMPARE(fixture.profile.clock()->pendingTimers(), 0);   // the poll timer is stopped
}

void tst_modem::rejectedBlocksAreSentAtMostThreeTimes_data()
{
    QTest::addColumn<QList<BlockAnswer>>("answers");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("NAK, then ACK")
        << QList<BlockAnswer>{BlockAnswer::Nak, BlockAnswer::Ack} << 2 << true;
    QTest::newRow("two NAKs, then ACK")
        << QList<BlockAnswer>{BlockAnswer::Nak, BlockAnswer::Nak, BlockAnswer::Ack} << 3 << true;
    // The single entry stands for each answer of the call: three blocks go out, two of them as
    // retries, and the third refusal ends the message.
    QTest::newRow("always NAK") << QList<BlockAnswer>{BlockAnswer::Nak} << 3 << false;
}

void tst_modem::rejectedBlocksAreSentAtMostThreeTimes()
{
    QFETCH(QList<BlockAnswer>, answers);
    QFETCH(int, blocks);
    QFETCH(bool, accepted);
    ModemFixture fixture;
    fixture.line.blockAnswers = answers;

    modem::sharedInstance()->sendSMS(QStringLiteral("Rain Alert"));
    fixture.runSend();

    QVERIFY(!modem::sharedInstance()->isSMSInProgress());
    QCOMPARE(fixture.line.blocks.size(), blocks);
    QCOMPARE(fixture.line.dialled.size(), 1);   // a rejected message is not worth another call
    QCOMPARE(occurrences(QStringLiteral("TAP: Retrying message")), blocks - 1);
    QCOMPARE(occurrences(QStringLiteral("TAP: Message accepted.")), accepted ? 1 : 0);
    // Three blocks alone are no failure: NAK, NAK, ACK also sends three but is accepted. The
    // expected count therefore follows the outcome, not the number of blocks.
    QCOMPARE(occurrences(QStringLiteral("TAP: Tried to send message 3 times. Failed.")),
             accepted ? 0 : 1);
}

void tst_modem::failedCallsAreRetriedUpToTenTimes_data()
{
    QTest::addColumn<QList<QByteArray>>("dialAnswers");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QByteArray>("idPrompt");
    QTest::addColumn<QByteArray>("logOnAnswer");
    // An empty failure means the message is delivered; otherwise the text has to appear once per
    // call.
    QTest::addColumn<QString>("failure");
    // calls counts the starts logged by the modem, dials the numbers the line received. They
    // differ for the silent modem, where ten calls start but none gets as far as dialling.
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("dials");

    const QByteArray id("ID=");
    const QByteArray logOn("\x06\r");
    QTest::newRow("NO CARRIER") << QList<QByteArray>{"3\r"} << false << id << logOn
                                << QStringLiteral("SMS: Couldn't contact SMS center number.") << 10
                                << 10;
    QTest::newRow("BUSY") << QList<QByteArray>{"7\r"} << false << id << logOn
                          << QStringLiteral("SMS: Couldn't contact SMS center number.") << 10 << 10;
    QTest::newRow("NO CARRIER, then CONNECT 2400")
        << QList<QByteArray>{"3\r", "3\r", "10\r"} << false << id << logOn << QString() << 3 << 3;
    QTest::newRow("CONNECT 9600 at once")
        << QList<QByteArray>{"12\r"} << false << id << logOn << QString() << 1 << 1;
    QTest::newRow("CONNECT 1200 at once")
        << QList<QByteArray>{"5\r"} << false << id << logOn << QString() << 1 << 1;
    QTest::newRow("silent modem") << QList<QByteArray>{"10\r"} << true << id << logOn
                                  << QStringLiteral(
                                         "Timed out waiting for modem to talk to me - hanging up")
                                  << 10 << 0;
    // In this row and the next the connection stands and the log-on fails. That counts as a failed
    // call, so the number is dialled again, unlike after a rejected block.
    QTest::newRow("no ID= prompt")
        << QList<QByteArray>{"10\r"} << false << QByteArray("WELCOME\r") << logOn
        << QStringLiteral("TAP: Didn't get 'ID=' response.") << 10 << 10;
    QTest::newRow("log-on refused")
        << QList<QByteArray>{"10\r"} << false << id << QByteArray("\x1b\x04\r")
        << QStringLiteral("TAP: Didn't get 'ACK response to <ESC>PG1<CR>.") << 10 << 10;
}

void tst_modem::failedCallsAreRetriedUpToTenTimes()
{
    QFETCH(QList<QByteArray>, dialAnswers);
    QFETCH(bool, silent);
    QFETCH(QByteArray, idPrompt);
    QFETCH(QByteArray, logOnAnswer);
    QFETCH(QString, failure);
    QFETCH(int, calls);
    QFETCH(int, dials);
    ModemFixture fixture;
    fixture.line.dialAnswers = dialAnswers;
    fixture.line.silent = silent;
    fixture.line.idPrompt = idPrompt;
    fixture.line.logOnAnswer = logOnAnswer;

    modem::sharedInstance()->sendSMS(QStringLiteral("Clear Sky Alert"));
    fixture.runSend();

    QVERIFY(!modem::sharedInstance()->isSMSInProgress());
    QCOMPARE(fixture.line.dialled.size(), dials);
    QCOMPARE(occurrences(QStringLiteral("SMS: Starting call to message center.")), calls);
    // The first call is no retry: 10 calls log 9 retries, 3 calls log 2 and a single call logs
    // none.
    QCOMPARE(occurrences(QStringLiteral("SMS: Retrying.")), calls - 1);
    const bool delivered = failure.isEmpty();
    QCOMPARE(fixture.line.blocks.size(), delivered ? 1 : 0);
    QCOMPARE(occurrences(QStringLiteral("TAP: Message accepted.")), delivered ? 1 : 0);
    if (!delivered)
        QCOMPARE(occurrences(failure), calls);
    // Ten calls alone do not mean giving up, since the tenth could still deliver; hence both
    // conditions.
    QCOMPARE(occurrences(QStringLiteral("SMS: ***Giving up sending SMS after trying 10 times***")),
             calls == 10 && !delivered ? 1 : 0);
    // A pseudo-terminal has no modem lines: said once, not on every call.
    QCOMPARE(occurrences(QStringLiteral("refuses modem-line requests")), 1);
    QCOMPARE(fixture.profile.clock()->pendingTimers(), 0);
}

void tst_modem::aSilentCentreDoesNotHoldTheModem_data()
{
    QTest::addColumn<QByteArray>("logOnAnswer");
    QTest::addColumn<int>("blocks");
    QTest::newRow("no answer to the log-on") << QByteArray() << 0;
    // The log-on succeeds on each of the ten calls and one block goes out per call. Silence thus
    // ends the call, whereas a NAK has the block repeated within it.
    QTest::newRow("no answer to the block") << QByteArray("\x06\r") << 10;
}

void tst_modem::aSilentCentreDoesNotHoldTheModem()
{
    QFETCH(QByteArray, logOnAnswer);
    QFETCH(int, blocks);
    ModemFixture fixture;
    fixture.line.logOnAnswer = logOnAnswer;
    fixture.line.blockAnswers = {BlockAnswer::Silence};

    modem::sharedInstance()->sendSMS(QStringLiteral("Ice Alert"));
    fixture.runSend();

    // Each call gives up waiting; after the tenth the modem is free for the next message.
    QVERIFY(!modem::sharedInstance()->isSMSInProgress());
    QCOMPARE(fixture.line.dialled.size(), 10);
    QCOMPARE(fixture.line.blocks.size(), blocks);
    QCOMPARE(occurrences(QStringLiteral("TAP: Timed out waiting for the SMS center to answer")),
             10);
    QCOMPARE(occurrences(QStringLiteral("SMS: ***Giving up sending SMS after trying 10 times***")),
             1);
}

void tst_modem::aReplyInTwoPartsIsOneReply()
{
    ModemFixture fixture;
    fixture.line.dialAnswerInTwoParts = true;   // "1", then "0" CR: CONNECT 2400

    modem::sharedInstance()->sendSMS(QStringLiteral("Ice Alert"));
    fixture.runSend();

    QCOMPARE(fixture.line.dialled.size(), 1);
    // The phrase holds the complete answer, so it is not found if the 1 was taken as an answer by
    // itself. The doubled space belongs to the logged text, and \r appears there in its readable
    // form.
    QCOMPARE(occurrences(QStringLiteral("SMS: Received  \"10\\r\" from modem.")), 1);
    QCOMPARE(fixture.line.blocks.size(), 1);
    QCOMPARE(occurrences(QStringLiteral("TAP: Message accepted.")), 1);
}

void tst_modem::aSecondMessageWhileSendingIsDropped()
{
    ModemFixture fixture;
    modem *smsModem = modem::sharedInstance();
    smsModem->sendSMS(QStringLiteral("first"));
    // Five ticks by hand leave the send under way, where runSend would take it to its end.
    for (int tick = 0; tick < 5; ++tick) {
        const int state = smsModem->smsState();
        fixture.profile.clock()->advance(1);
        fixture.line.serve(writes(state) ? 5000 : 0);
    }
    smsModem->sendSMS(QStringLiteral("second"));
    // The second message is refused at once and not queued: only the first has arrived when the
    // send is over.
    QCOMPARE(occurrences(QStringLiteral("SMS: Couldn't send SMS as SMS is sending an SMS.")), 1);
    fixture.runSend();
    QCOMPARE(fixture.line.blocks.size(), 1);
    QCOMPARE(fixture.line.blocks[0].text, QByteArray("first"));

    // Once the first is over the next one goes.
    smsModem->sendSMS(QStringLiteral("third"));
    fixture.runSend();
    QCOMPARE(fixture.line.blocks.size(), 2);
    QCOMPARE(fixture.line.blocks[1].text, QByteArray("third"));
}

void tst_modem::invalidNumbersAreRefused_data()
{
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("refusal");
    const QString badCentre =
        QStringLiteral("Could not send SMS alert as the SMS center number is not valid.");
    const QString badTelephone =
        QStringLiteral("Could not send SMS alert as the mobile telephone number is not valid.");
    QTest::newRow("no centre") << QString() << telephoneNumber << badCentre;
    // A number needs at least two digits, so 1 is refused and 12 passes. The centre is checked
    // first, and its message is the one logged when both are bad.
    QTest::newRow("one-digit centre") << QStringLiteral("1") << telephoneNumber << badCentre;
    QTest::newRow("both bad: the centre is named") << QStringLiteral("1") << QString() << badCentre;
    QTest::newRow("no telephone") << QStringLiteral("12") << QString() << badTelephone;
    QTest::newRow("one-digit telephone")
        << QStringLiteral("12") << QStringLiteral("7") << badTelephone;
    QTest::newRow("two digits each") << QStringLiteral("12") << QStringLiteral("07") << QString();
}

void tst_modem::invalidNumbersAreRefused()
{
    QFETCH(QString, centre);
    QFETCH(QString, telephone);
    QFETCH(QString, refusal);
    ModemFixture fixture;
    // Replaces the fixture's valid numbers, so this has to come after the fixture and before
    // sendSMS.
    settings()->setObject(centre, QStringLiteral("SMSCentreNumber"));
    settings()->setObject(telephone, QStringLiteral("SMSTelNumber"));

    modem::sharedInstance()->sendSMS(QStringLiteral("Ice Alert"));
    fixture.runSend();

    if (refusal.isEmpty()) {
        QCOMPARE(fixture.line.dialled, QStringList{centre});
        QCOMPARE(fixture.line.blocks.size(), 1);
        QCOMPARE(fixture.line.blocks[0].pagerId, telephone.toLatin1());
    } else {
        QCOMPARE(occurrences(refusal), 1);
        QVERIFY(fixture.line.dialled.isEmpty());
        QVERIFY(!logText().contains(QStringLiteral("Starting call")));
    }
}

void tst_modem::theTextReachesTheCentreAsPlainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("ASCII") << QStringLiteral("Posted at 07:15:00.")
                           << QByteArray("Posted at 07:15:00.");
    QTest::newRow("accents") << QStringLiteral("Zürich, Genève: Schnee")
                             << QByteArray("Zurich, Geneve: Schnee");
    QTest::newRow("signs outside ASCII")
        << QStringLiteral("\u22123 \u00b0C \U0001F327") << QByteArray("?3 ?C ?");
    // CR ends a field and ETX ends the fields of a block, so neither may stand in the text and
    // each becomes a space. A space already follows the ETX, hence the two before "end".
    QTest::newRow("control characters")
        << QStringLiteral("line one\rline two\x03 end") << QByteArray("line one line two  end");
    const QString longText = QString(300, u'x');
    // 250 bytes of fields: the pager ID, CR, the text, CR.
    QTest::newRow("longer than a block")
        << longText << QByteArray(250 - 2 - telephoneNumber.size(), 'x');
}

void tst_modem::theTextReachesTheCentreAsPlainText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, received);
    ModemFixture fixture;

    modem::sharedInstance()->sendSMS(text);
    fixture.runSend();

    // The centre checks the protocol's checksum and answers a wrong one with NAK.
    QCOMPARE(fixture.line.blocks.size(), 1);
    QVERIFY(fixture.line.blocks[0].checksumOk);
    QCOMPARE(fixture.line.blocks[0].text, received);
    QCOMPARE(fixture.line.blocks[0].pagerId, telephoneNumber.toLatin1());
    QCOMPARE(occurrences(QStringLiteral("TAP: Message accepted.")), 1);
    // The 200 only tells the 300-character row from the short ones; it is not the limit itself.
    QCOMPARE(occurrences(QStringLiteral("is cut to")), text.size() > 200 ? 1 : 0);
}

void tst_modem::noModemEndsTheSendAtOnce()
{
    ModemFixture fixture;
    settings()->setObject(fixture.profile.filePath(QStringLiteral("no-such-tty")),
                          QStringLiteral("SMSModemDevice"));
    settings()->setBool(false, QStringLiteral("SMSLog"));   // the user still hears of it

    modem::sharedInstance()->sendSMS(QStringLiteral("Ice Alert"));
    // The port is opened in the first tick, not in sendSMS. A port that can't be opened ends the
    // send there, without the ten tries a failed call gets.
    QCOMPARE(fixture.runSend(), 1);

    QVERIFY(!modem::sharedInstance()->isSMSInProgress());
    QCOMPARE(occurrences(QStringLiteral("SMS: Couldn't open the modem port")), 1);
    QCOMPARE(fixture.profile.clock()->pendingTimers(), 0);
    QVERIFY(fixture.line.dialled.isEmpty());
}

void tst_modem::withoutTheSmsLogNothingIsLogged()
{
    ModemFixture fixture;
    settings()->setBool(false, QStringLiteral("SMSLog"));
    // Makes sure the modem exists before the log is read, so that anything logged at its creation
    // is already in the snapshot.
    modem::sharedInstance();
    const QString before = logText();

    modem::sharedInstance()->sendSMS(QStringLiteral("Ice Alert"));
    fixture.runSend();

    // The message still has to go out: the setting silences the log, not the send.
    QCOMPARE(fixture.line.blocks.size(), 1);
    QCOMPARE(logText(), before);
}

void tst_modem::quitAbandonsTheSend()
{
    ModemFixture fixture;
    modem *smsModem = modem::sharedInstance();
    smsModem->sendSMS(QStringLiteral("Ice Alert"));
    // Stops once state 9 is reached and before its step has run, when no block has gone out yet.
    while (smsModem->smsState() < 9) {
        const int state = smsModem->smsState();
        fixture.profile.clock()->advance(1);
        fixture.line.serve(writes(state) ? 5000 : 0);
    }
    smsModem->quit();
    QVERIFY(!smsModem->isSMSInProgress());
    QVERIFY(logText().endsWith(QStringLiteral("MODEM: Modem port is closed.")));
    QVERIFY(logText().contains(QStringLiteral(
        "SMS: Quitting before the message center accepted the SMS; it was not sent.")));
    QCOMPARE(fixture.profile.clock()->pendingTimers(), 0);
    // Another minute on the clock and a turn of the line show that nothing left over carries the
    // send on.
    fixture.profile.clock()->advance(60);
    fixture.line.serve(0);
    QVERIFY(fixture.line.blocks.isEmpty());
}

QTEST_GUILESS_MAIN(tst_modem)
#include "tst_modem.moc"
