/*
 * Checks which addresses webDirectoryOK() hands to the mail sender and what outcome it reports.
 * The data rows sit around the length limit, and each one says whether a message is expected.
 * Since delivery is refused here, an accepted address shows up as one deliveryFailed signal, while
 * a rejected one leaves the spy empty.
 */
#include "TestProfile.h"
#include "notify/MailManager.h"
#include "settings/SettingsStore.h"
#include "web/WebDirectorySubmission.h"

#include <QSignalSpy>
#include <QTest>

class tst_WebDirectorySubmission : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addressLength_data();
    void addressLength();
};

void tst_WebDirectorySubmission::addressLength_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("offered");   // handed to the mail sender
    QTest::newRow("empty") << QString() << false;
    // The limit lies between this row and the next: 7 characters are refused, 8 are enough, even
    // with a one-letter host.
    QTest::newRow("a bare scheme, 7 characters") << QStringLiteral("http://") << false;
    QTest::newRow("8 characters") << QStringLiteral("http://a") << true;
    QTest::newRow("a real address") << QStringLiteral("https://example.org/weather/") << true;
}

void tst_WebDirectorySubmission::addressLength()
{
    QFETCH(QString, url);
    QFETCH(bool, offered);
    TestProfile profile;
    TestProfile::registerDefaults();
    // The recipient is set here so that the refused message can be matched against it below.
    SettingsStore::sharedInstance()->setObject(QStringLiteral("listing@example.org"),
                                               QStringLiteral("webDirectoryAddress"));
    // No mail transport runs here, so every message offered is refused and reported.
    QSignalSpy refused(MailManager::sharedInstance(), &MailManager::deliveryFailed);
    const WebDirectorySubmission::Outcome outcome =
        WebDirectorySubmission::webDirectoryOK(url, QStringLiteral("My notes"));
    // Holds for both kinds of row, so the title and the spy tell a rejected address from a failed
    // delivery.
    QVERIFY(!outcome.sent);
    if (!offered) {
        QCOMPARE(refused.size(), 0);
        QCOMPARE(outcome.title, QStringLiteral("Invalid URL"));
        QCOMPARE(outcome.message,
                 QStringLiteral("Please enter the URL to your Nivo web pages and try again."));
        return;
    }
    // Read straight after the call, so the refusal must be signalled before webDirectoryOK()
    // returns.
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().at(0).toString(), QStringLiteral("webDirectory entry"));
    QCOMPARE(refused.first().at(1).toString(), QStringLiteral("listing@example.org"));
    QCOMPARE(outcome.title, QStringLiteral("Email failure"));
}

QTEST_GUILESS_MAIN(tst_WebDirectorySubmission)
#include "tst_WebDirectorySubmission.moc"
