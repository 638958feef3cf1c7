/*
 * Feeds short runs of temperatures to an iceAlert and compares what it sends or opens with an
 * expected list. init() gives each test a fresh profile, empty recording channels and a default
 * set of settings; a test then changes settings with set() before it builds AlertMail and iceAlert
 * on the shared channels and host. feed() passes the readings in one at a time and collects the
 * recorded events under the number of their reading. The table covers when warnings and alerts go
 * out, and the later tests look at the mail body, the text message and the log.
 */
#include "DataStoreTestProfile.h"
#include "RecordingChannels.h"
#include "TestReadings.h"
#include "alerts/AlertMail.h"
#include "alerts/iceAlert.h"
#include "base/LogManager.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QTest>
#include <memory>

namespace {
const QString one = QStringLiteral("one@example.org");
const QString two = QStringLiteral("two@example.org");
const QString warningTo1 = QStringLiteral("mail Nivo ***Ice Warning*** -> one@example.org");
const QString warningTo2 = QStringLiteral("mail Nivo ***Ice Warning*** -> two@example.org");
const QString alertTo1 = QStringLiteral("mail Nivo ***ICE ALERT*** -> one@example.org");
const QString alertTo2 = QStringLiteral("mail Nivo ***ICE ALERT*** -> two@example.org");
const QString item = QStringLiteral("/home/me/ice script.sh");

void set(const char *key, const QVariant &value)
{
    // The store takes the value first and the key second, the reverse of this helper's order.
    SettingsStore::sharedInstance()->setObject(value, QString::fromLatin1(key));
}
}   // namespace

// The ice alert of one place, fed a sequence of temperatures as the fetch cycle would.
class tst_iceAlert final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readingSequences_data();
    void readingSequences();
    void placeOutsideTheSetKeepsItsOldTemperature();
    void warningMailAndTextMessage();
    void alertMailInTheUnitsOfLocationOne();

private:
    // Feeds the readings; each event prefixed with the number (from 1) of the reading it
    // came on.
    QStringList feed(iceAlert &alert, const QList<float> &temperatures);

    // One test object serves all the tests, so these three carry state over from one test to the
    // next unless init() replaces them.
    std::unique_ptr<DataStoreTestProfile> profile;
    RecordingChannels channels;
    TestAlertHost host;
};

void tst_iceAlert::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    // Assigning a new object also undoes a mailWorks = false left by an earlier row or test.
    channels = RecordingChannels();
    host = TestAlertHost();
    set("Email1", one);
    set("Email2", two);
    set("iceAlertEmail", "YES");
    set("iceAlertSMS", "NO");
    set("iceAlertLaunch", "YES");
    set("iceAlertLaunchPath", item);
    set("Location1", "Glasgow");
}

void tst_iceAlert::cleanup()
{
    profile.reset();
}

QStringList tst_iceAlert::feed(iceAlert &alert, const QList<float> &temperatures)
{
    QStringList events;
    for (int n = 0; n < temperatures.size(); ++n) {
        alert.check_temperature(temperatures.at(n));
        // Events are taken after each reading, so a repeat shows up under its own number: a failed
        // mail tried again gives "3: ..." and then "4: ...".
        for (const QString &event : channels.take())
            events.append(QString::number(n + 1) + QStringLiteral(": ") + event);
    }
    return events;
}

void tst_iceAlert::readingSequences_data()
{
    QTest::addColumn<QList<float>>("temperatures");
    QTest::addColumn<QStringList>("settings");   // key=value pairs over the defaults of init()
    QTest::addColumn<bool>("mailWorks");
    QTest::addColumn<QStringList>("expected");

    // Nine readings of 5.0, above the 4.0 level. Nine is the count that re-arms a warning already
    // sent, and the rows below shorten this list to test that edge.
    const QList<float> mild(9, 5.0f);
    // 3.0 is the first reading below 4.0 and sends nothing; 2.5 confirms it, so both mails carry
    // number 3.
    QTest::newRow("warning on the reading after the crossing, to both")
        << QList<float>{6.0f, 3.0f, 2.5f} << QStringList{} << true
        << QStringList{"3: " + warningTo1, "3: " + warningTo2};
    QTest::newRow("back above the level drops the warning")
        << QList<float>{6.0f, 3.0f, 4.5f} << QStringList{} << true << QStringList{};
    QTest::newRow("warning, then the item opened once, then the alert")
        << QList<float>{6.0f, 0.5f, 0.8f} << QStringList{} << true
        << QStringList{"3: " + warningTo1, "3: " + warningTo2, "3: open " + item, "3: " + alertTo1,
                       "3: " + alertTo2};
    // Reading 2, at 0.5, was cold enough for an alert, but the confirming reading decides: 2.0
    // gives a warning only, where 0.8 in the row above gave the alert too.
    QTest::newRow("warmer than the alert level: only the warning")
        << QList<float>{6.0f, 0.5f, 2.0f} << QStringList{} << true
        << QStringList{"3: " + warningTo1, "3: " + warningTo2};
    // 4.0 at reading 2 still counts as not below, so the crossing is at reading 3 and the mail
    // goes out at reading 4.
    QTest::newRow("exactly 4.0 is no crossing, the fall below it is")
        << QList<float>{6.0f, 4.0f, 3.0f, 3.0f} << QStringList{} << true
        << QStringList{"4: " + warningTo1, "4: " + warningTo2};
    // The single 6.0 between the two falls is far short of the nine mild readings needed, so
    // readings 5 and 6 send nothing.
    QTest::newRow("once sent, a new fall warns nobody")
        << QList<float>{6.0f, 3.0f, 2.5f, 6.0f, 3.0f, 2.5f} << QStringList{"Email2="} << true
        << QStringList{"3: " + warningTo1};
    // The mild readings are numbers 4 to 12, the new fall is 13 and its confirmation is 14.
    QTest::newRow("nine mild readings re-arm the warning")
        << (QList<float>{6.0f, 3.0f, 2.5f} + mild + QList<float>{3.0f, 2.0f})
        << QStringList{"Email2="} << true << QStringList{"3: " + warningTo1, "14: " + warningTo1};
    QTest::newRow("eight mild readings do not")
        << (QList<float>{6.0f, 3.0f, 2.5f} + mild.mid(1) + QList<float>{3.0f, 2.0f})
        << QStringList{"Email2="} << true << QStringList{"3: " + warningTo1};
    // Ten readings of 4.0 would be enough if they counted; just the 6.0 after them is above the
    // level.
    QTest::newRow("readings of exactly 4.0 do not count as mild")
        << (QList<float>{6.0f, 3.0f, 2.5f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f,
                         4.0f, 6.0f, 3.0f, 2.0f})
        << QStringList{"Email2="} << true << QStringList{"3: " + warningTo1};
    // The text message depends on the first address: with Email1 empty none is sent, although
    // iceAlertSMS is on.
    QTest::newRow("no first address: mail to the second, no text message")
        << QList<float>{6.0f, 3.0f, 2.5f} << QStringList{"Email1=", "iceAlertSMS=YES"} << true
        << QStringList{"3: " + warningTo2};
    QTest::newRow("no address at all: nothing, not even the item")
        << QList<float>{6.0f, 0.5f, 0.8f} << QStringList{"Email1=", "Email2=", "iceAlertSMS=YES"}
        << true << QStringList{};
    // Before any reading the old temperature is -1000, so -5.0 is no fall from above the level,
    // and the colder readings after it start below the level already.
    QTest::newRow("the first reading after start never announces")
        << QList<float>{-5.0f, -6.0f, -7.0f} << QStringList{} << true << QStringList{};
    QTest::newRow("text message with e-mail off, once")
        << QList<float>{6.0f, 3.0f, 2.5f, 2.0f}
        << QStringList{"Email2=", "iceAlertEmail=NO", "iceAlertSMS=YES"} << true
        << QStringList{"3: sms"};
    // A refused mail does not mark the warning as sent, so reading 4 tries again.
    QTest::newRow("a mail that failed is tried again at the next reading")
        << QList<float>{6.0f, 3.0f, 2.5f, 2.0f} << QStringList{"Email2="} << false
        << QStringList{"3: " + warningTo1, "4: " + warningTo1};
    QTest::newRow("the text message ends the retries")
        << QList<float>{6.0f, 3.0f, 2.5f, 2.0f} << QStringList{"Email2=", "iceAlertSMS=YES"}
        << false << QStringList{"3: " + warningTo1, "3: sms"};
    // Warning and alert are both mailed again at reading 4, while the opened item is remembered
    // apart from the mails and stays at one opening.
    QTest::newRow("a retried alert does not open the item again")
        << QList<float>{6.0f, 0.5f, 0.8f, 0.7f} << QStringList{"Email2="} << false
        << QStringList{"3: " + warningTo1, "3: open " + item, "3: " + alertTo1, "4: " + warningTo1,
                       "4: " + alertTo1};
    QTest::newRow("launch off: no item")
        << QList<float>{6.0f, 0.5f, 0.8f} << QStringList{"Email2=", "iceAlertLaunch=NO"} << true
        << QStringList{"3: " + warningTo1, "3: " + alertTo1};
}

void tst_iceAlert::readingSequences()
{
    QFETCH(QList<float>, temperatures);
    QFETCH(QStringList, settings);
    QFETCH(bool, mailWorks);
    QFETCH(QStringList, expected);
    // The text is split at the first equals sign: "Email2=" gives the key Email2 and an empty
    // value, which removes that address, and a value may itself contain an equals sign.
    for (const QString &pair : settings)
        set(pair.section(u'=', 0, 0).toLatin1().constData(), pair.section(u'=', 1));
    channels.mailWorks = mailWorks;
    AlertMail mail(channels, host);
    iceAlert alert(0, channels, host, mail);
    QCOMPARE(feed(alert, temperatures), expected);
}

void tst_iceAlert::placeOutsideTheSetKeepsItsOldTemperature()
{
    set("iceAlertLocationMenu", 4);   // locations 1 and 3
    AlertMail mail(channels, host);
    for (int index = 0; index < 3; ++index) {
        iceAlert alert(index, channels, host, mail);
        feed(alert, {6.0f, 3.0f, 2.5f});
        // Index 1 is outside the set and keeps the start value of -1000; the others hold the last
        // reading, 2.5.
        QCOMPARE(alert.oldTemperature(), index == 1 ? -1000.0f : 2.5f);
        QCOMPARE(alert.warningSent(1), index != 1);
    }
}

void tst_iceAlert::warningMailAndTextMessage()
{
    set("Email2", "");
    set("iceAlertSMS", "YES");
    set("SMSTelNumber", "07700 900123");
    set("UserText", "Cover the roses.");
    // The fixed clock gives the "Posted at 06:15:05" expected in the text message below.
    profile->setNow(DataStoreTestProfile::local(2007, 3, 2, 6, 15, 5));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(2.5f, 1.0f, 2.0f, 90, 1010, 5, 180, 0, QStringLiteral("Fog")),
                   {}, false);
    // The host is given the address of a local, which is good until this test returns; init() puts
    // a new host in place before the next test.
    host.managers[0] = &manager;
    // Outside text: a line break in the conditions must not reach the modem.
    host.conditions[0] = QStringLiteral("Fog\r\nand frost");
    AlertMail mail(channels, host);
    iceAlert alert(0, channels, host, mail);
    feed(alert, {6.0f, 3.0f, 2.5f});

    QCOMPARE(channels.mails.size(), 1);
    const RecordingChannels::Mail sent = channels.mails.first();
    QCOMPARE(sent.subject, QStringLiteral("Nivo ***Ice Warning***"));
    QVERIFY2(sent.body.contains(QStringLiteral("Glasgow")), qPrintable(sent.body));
    QVERIFY2(sent.body.contains(QStringLiteral("2.5\u00b0C")), qPrintable(sent.body));
    QVERIFY(sent.body.contains(QStringLiteral("Cover the roses.")));
    // The carriage return and the line feed each become a space, which is why two spaces stand
    // between "Fog" and "and frost".
    QCOMPARE(channels.sms,
             QStringList{QStringLiteral("Advisory from Nivo.  ***Ice Warning***  Ice Warning for "
                                        "Glasgow triggered! Current conditions: Fog  and frost. "
                                        "Posted at 06:15:05.")});
    const QString log = LogManager::sharedInstance()->logText();
    QVERIFY(log.contains(QStringLiteral("***Ice Warning*** Email sent to one@example.org with no "
                                        "error.")));
    QVERIFY(log.contains(QStringLiteral("Sending ***Ice Warning*** SMS to 07700 900123.")));
}

void tst_iceAlert::alertMailInTheUnitsOfLocationOne()
{
    set("Email2", "");
    set("temperatureUnitsMenu", 1);   // Fahrenheit
    // The first manager gets no reading. The reading comes from the second, so the two sources of
    // the mail, units and values, can be told apart.
    NivoDataManager first(0);
    first.init();
    NivoDataManager second(1);
    second.init();
    second.insert(measuredReading(0.5f, -1.0f, 0.0f, 90, 1010, 5, 180, 0), {}, false);
    host.managers[0] = &first;
    host.managers[1] = &second;
    set("iceAlertLocationMenu", 2);   // locations 1 and 2
    set("Location2", "Aviemore");
    channels.mailWorks = false;
    AlertMail mail(channels, host);
    iceAlert alert(1, channels, host, mail);
    feed(alert, {6.0f, 0.5f, 0.5f});
    // Both mails come from reading 3, the warning first and the alert after it, so last() is the
    // alert.
    QCOMPARE(channels.mails.size(), 2);
    const RecordingChannels::Mail sent = channels.mails.last();
    QCOMPARE(sent.subject, QStringLiteral("Nivo ***ICE ALERT***"));
    QVERIFY2(sent.body.contains(QStringLiteral("Aviemore")), qPrintable(sent.body));
    // 0.5 degrees Celsius is 0.5 * 1.8 + 32 = 32.9 degrees Fahrenheit.
    QVERIFY2(sent.body.contains(QStringLiteral("32.9\u00b0F")), qPrintable(sent.body));
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QStringLiteral("***Email: Couldn't send Ice Alert to one@example.org***. Mail failure.")));
}

// No widgets are used here, so a core application without a display is enough.
QTEST_GUILESS_MAIN(tst_iceAlert)
#include "tst_iceAlert.moc"
