/*
 * Lets a decoder script overrun a shortened watch time and follows the two results: the hand-over
 * timer that fires, and the administrative mail that is delivered, refused or not tried.
 * DecoderLookupWiring ties the lookup to that timer, to a wake-up check and to an owner object.
 * The data rows vary the mail setting, the wake-up state and the mail server, and one test body
 * derives the expected outcome from them.
 */
#include "DecoderTestFolder.h"
#include "SmtpTestServer.h"
#include "base/Localization.h"
#include "base/ProgramTimer.h"
#include "core/DecoderLookupWiring.h"
#include "notify/MailManager.h"

#include <QSignalSpy>
#include <memory>

// A decoder that hangs, wired as the program wires it: the result still reaches the cycle's
// ready timer, and the administrative mail follows the settings.
class tst_AdminMail final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decoderTimeOut_data();
    void decoderTimeOut();
};

// sendAdminEmail, whether the machine just woke, and whether a mail is tried.
void tst_AdminMail::decoderTimeOut_data()
{
    QTest::addColumn<bool>("sendAdminEmail");
    QTest::addColumn<bool>("justWoken");
    QTest::addColumn<bool>("mailTried");
    QTest::addColumn<bool>("mailServer");
    QTest::newRow("mail, none set up") << true << false << true << false;
    QTest::newRow("mail delivered") << true << false << true << true;
    QTest::newRow("just woken") << true << true << false << true;
    QTest::newRow("mail off") << false << false << false << true;
}

void tst_AdminMail::decoderTimeOut()
{
    QFETCH(bool, sendAdminEmail);
    QFETCH(bool, justWoken);
    QFETCH(bool, mailTried);
    QFETCH(bool, mailServer);

    DecoderTestFolder folder;
    SmtpTestServer smtp;
    // Without a server the SMTP settings stay unset, and a mail that is tried has to come back
    // through deliveryFailed.
    if (mailServer) {
        QVERIFY(smtp.start());
        SettingsStore::sharedInstance()->setObject(smtp.url(), QStringLiteral("SMTPServer"));
        SettingsStore::sharedInstance()->setBool(true, QStringLiteral("SMTPAllowPlain"));
    }
    QVERIFY(folder.add(QStringLiteral("sleepy_decoder.py")));
    SettingsStore::sharedInstance()->setBool(sendAdminEmail, QStringLiteral("sendAdminEmail"));
    SettingsStore::sharedInstance()->setObject(QStringLiteral("admin@example.invalid"),
                                               QStringLiteral("Email1"));
    // Once started, this window stays active for the test and makes woken return true, which holds
    // the mail back.
    ProgramTimer wakeWindow(300, false);
    if (justWoken)
        wakeWindow.start();
    const auto woken = [&wakeWindow] { return wakeWindow.isActive(); };
    NivoToolManager::sharedInstance();
    QSignalSpy refused(MailManager::sharedInstance(), &MailManager::deliveryFailed);
    // The watch ends the lookup after 1.5 seconds, well inside the 20 seconds allowed for the
    // ready signal below.
    ToolManagerDataLookup::setWatchMilliseconds(1500);

    ToolManagerDataLookup *lookup = ToolManagerDataLookup::sharedInstance();
    // This owner lives to the end of the test. The second one is a temporary, destroyed as soon as
    // its connect call has returned.
    QObject owner;
    ProgramTimer handOver(0.1, false);
    DecoderLookupWiring::connect(lookup, &handOver, woken, &owner);
    // A second owner that has gone adds no second mail.
    DecoderLookupWiring::connect(lookup, &handOver, woken, std::make_unique<QObject>().get());
    QSignalSpy ready(&handOver, &ProgramTimer::fired);
    lookup->fetchWeather(QStringLiteral("x"), QStringLiteral("Sleepy Decoder"));
    QVERIFY(ready.wait(20000));

    // In the row "just woken" the server is up but no mail is tried, so delivered is false and the
    // server's list must stay empty.
    const bool delivered = mailTried && mailServer;
    QCOMPARE(refused.size(), mailTried && !mailServer ? 1 : 0);
    if (!refused.isEmpty()) {
        QCOMPARE(refused.first().value(0).toString(), L("Nivo Admin Alert1"));
        QCOMPARE(refused.first().value(1).toString(), QStringLiteral("admin@example.invalid"));
    }
    // Success is claimed only for a mail the server took.
    QCOMPARE(DecoderTestFolder::log().contains(
                 QStringLiteral("ToolManager: Admin alert sent to email address 1.")),
             delivered);
    smtp.stop();
    const QList<QJsonObject> messages = smtp.messages();
    QCOMPARE(messages.size(), delivered ? 1 : 0);
    if (delivered) {
        QCOMPARE(messages.first().value(QStringLiteral("subject")).toString(),
                 L("Nivo Admin Alert1"));
        QVERIFY(messages.first()
                    .value(QStringLiteral("body"))
                    .toString()
                    .contains(QLatin1String("Tool Name: Sleepy Decoder")));
    }
    // Three times the hand-over interval of 0.1 seconds, so that a second firing caused by the
    // second connect would show up in the count.
    QTest::qWait(300);
    QCOMPARE(ready.size(), 1);
}

QTEST_GUILESS_MAIN(tst_AdminMail)
#include "tst_AdminMail.moc"
