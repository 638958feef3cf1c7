#include "DecoderTestFolder.h"
#include "base/Localization.h"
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
    QTest::newRow("mail") << true << false << true;
    QTest::newRow("just woken") << true << true << false;
    QTest::newRow("mail off") << false << false << false;
}

void tst_AdminMail::decoderTimeOut()
{
    QFETCH(bool, sendAdminEmail);
    QFETCH(bool, justWoken);
    QFETCH(bool, mailTried);

    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("sleepy_decoder.py")));
    SettingsStore::sharedInstance()->setBool(sendAdminEmail, QStringLiteral("sendAdminEmail"));
    SettingsStore::sharedInstance()->setObject(QStringLiteral("admin@example.invalid"),
                                               QStringLiteral("Email1"));
    TimeBaseManager *timeBase = TimeBaseManager::sharedInstance();
    if (justWoken)
        timeBase->startJustWokenUpTimer();
    NivoToolManager::sharedInstance();
    QSignalSpy refused(MailManager::sharedInstance(), &MailManager::deliveryFailed);
    ToolManagerDataLookup::setWatchMilliseconds(1500);

    ToolManagerDataLookup *lookup = ToolManagerDataLookup::sharedInstance();
    QObject owner;
    DecoderLookupWiring::connect(lookup, timeBase, &owner);
    // A second owner that has gone adds no second mail.
    DecoderLookupWiring::connect(lookup, timeBase, std::make_unique<QObject>().get());
    QSignalSpy ready(timeBase, &TimeBaseManager::weatherIsReady);
    lookup->fetchWeather(QStringLiteral("x"), QStringLiteral("Sleepy Decoder"));
    QVERIFY(ready.wait(20000));

    QCOMPARE(refused.size(), mailTried ? 1 : 0);
    if (mailTried) {
        QCOMPARE(refused.first().value(0).toString(), L("Nivo Admin Alert1"));
        QCOMPARE(refused.first().value(1).toString(), QStringLiteral("admin@example.invalid"));
    }
    // The stand-in never delivers, so success is never claimed.
    QVERIFY(!DecoderTestFolder::log().contains(QStringLiteral("Admin alert sent")));
    QTest::qWait(300);
    QCOMPARE(ready.size(), 1);
}

QTEST_GUILESS_MAIN(tst_AdminMail)
#include "tst_AdminMail.moc"
