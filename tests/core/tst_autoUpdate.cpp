/*
 * Runs the update check against a web server on this machine and compares what it announces, what
 * it stores and how often it asks. Two builders make the served property lists, and check() serves
 * one of them to a fresh autoUpdate and collects the announced texts. Address, on/off switch and
 * last shown version all pass through the shared SettingsStore, so a test sets up its TestProfile
 * and defaults before it writes its own settings.
 */
#include "LoopbackHttpServer.h"
#include "TestProfile.h"

#include "core/autoUpdate.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Entries go in as they are, without escaping, so a caller must pass well-formed key and value
// elements for the dict.
QByteArray document(const QByteArray &entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

QByteArray announcing(int version, const QByteArray &text = "A better barometer.")
{
    return document("<key>vers</key><integer>" + QByteArray::number(version) +
                    "</integer><key>versInfo</key><string>" + text + "</string>");
}

// Asks for the instance at each call: the restart test replaces it midway, and a kept pointer
// would still mean the old one.
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}
}   // namespace

class tst_autoUpdate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void address_data();
    void address();
    void documents_data();
    void documents();
    void eachVersionIsAnnouncedOnceAcrossRestarts();

private:
    // Runs one check against the document; the texts announced.
    static QStringList check(LoopbackHttpServer *server, const QByteArray &served);
};

void tst_autoUpdate::address_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("used");
    QTest::newRow("https") << "https://updates.example.org/Nivo_update.xml" << true;
    QTest::newRow("http elsewhere") << "http://updates.example.org/Nivo_update.xml" << false;
    // The document tests below depend on this exception to https, since their own server runs on
    // this machine.
    QTest::newRow("http on this machine") << "http://127.0.0.1:8080/Nivo_update.xml" << true;
    QTest::newRow("a file") << "file:///tmp/Nivo_update.xml" << false;
    QTest::newRow("ftp") << "ftp://updates.example.org/Nivo_update.xml" << false;
    QTest::newRow("not set") << "" << false;
}

// A refused address shows as an empty updateAddress(), so emptiness is all that is compared.
void tst_autoUpdate::address()
{
    QFETCH(QString, setting);
    QFETCH(bool, used);
    TestProfile profile;
    TestProfile::registerDefaults();
    settings()->setObject(setting, QStringLiteral("updateURL"));
    QCOMPARE(!autoUpdate::updateAddress().isEmpty(), used);
}

QStringList tst_autoUpdate::check(LoopbackHttpServer *server, const QByteArray &served)
{
    server->answer(QStringLiteral("/2112/Nivo_update.xml"), 200, "text/xml", served);
    autoUpdate updater;
    // Both spies are connected before the check starts, so that no signal is missed.
    QSignalSpy announced(&updater, &autoUpdate::updateAnnounced);
    QSignalSpy finished(&updater, &autoUpdate::checkFinished);
    updater.checkForUpdate();
    // With checks switched off no request is expected, and waiting for an answer could cost the
    // full 10 seconds.
    if (settings()->boolForKey(QStringLiteral("checkUpdates")))
        finished.wait(10000);
    QStringList texts;
    // The text is the second argument of updateAnnounced, hence index 1.
    for (const QList<QVariant> &arguments : announced)
        texts.append(arguments.at(1).toString());
    return texts;
}

void tst_autoUpdate::documents_data()
{
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<bool>("checking");
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<QString>("announced");
    // The displayedUpdateVersion expected at the end. Rows without an announcement must leave it
    // alone: 0 stays 0 and 190 stays 190.
    QTest::addColumn<int>("shownAfter");
    QTest::newRow("newer") << announcing(190) << true << 0 << "A better barometer." << 190;
    QTest::newRow("checks off") << announcing(190) << false << 0 << QString() << 0;
    // Takes 187 as the program's own version. When that rises, this number must follow, and 189 to
    // 191 must stay above it for the announcing rows to hold.
    QTest::newRow("this version") << announcing(187) << true << 0 << QString() << 0;
    QTest::newRow("older") << announcing(12) << true << 0 << QString() << 0;
    QTest::newRow("already shown") << announcing(190) << true << 190 << QString() << 190;
    QTest::newRow("newer than the one shown")
        << announcing(191, "Now with rain radar.") << true << 190 << "Now with rain radar." << 191;
    // Only equality is tested: a smaller version above this one after a larger one shows.
    QTest::newRow("smaller than the one shown")
        << announcing(189) << true << 191 << "A better barometer." << 189;
    QTest::newRow("no version") << document("<key>versInfo</key><string>x</string>") << true << 0
                                << QString() << 0;
    // Without versInfo the announcement is made up from the number, here 200.
    QTest::newRow("no text") << document("<key>vers</key><integer>200</integer>") << true << 0
                             << "Version 200 of Nivostat is available." << 200;
    QTest::newRow("not a property list")
        << QByteArray("<html>Gone fishing</html>") << true << 0 << QString() << 0;
    // A readable property list whose root is an array, so there is no dict to look up vers in.
    QTest::newRow("an array") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                            "<integer>300</integer></array></plist>")
                              << true << 0 << QString() << 0;
}

void tst_autoUpdate::documents()
{
    QFETCH(QByteArray, served);
    QFETCH(bool, checking);
    QFETCH(int, shownBefore);
    QFETCH(QString, announced);
    QFETCH(int, shownAfter);
    TestProfile profile(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), TestProfile::ClockKind::System);
    TestProfile::registerDefaults();
    LoopbackHttpServer server;
    settings()->setObject(server.url(QStringLiteral("/2112/Nivo_update.xml")).toString(),
                          QStringLiteral("updateURL"));
    settings()->setBool(checking, QStringLiteral("checkUpdates"));
    settings()->setInteger(shownBefore, QStringLiteral("displayedUpdateVersion"));

    const QStringList texts = check(&server, served);
    // An empty column means no announcement at all; one with an empty text would give a list of
    // size 1 and fail.
    QCOMPARE(texts, announced.isEmpty() ? QStringList() : QStringList{announced});
    QCOMPARE(settings()->integerForKey(QStringLiteral("displayedUpdateVersion")), shownAfter);
    // Switched off means that the server is not even contacted.
    QCOMPARE(server.requestsFor(QStringLiteral("/2112/Nivo_update.xml")), checking ? 1 : 0);
}

void tst_autoUpdate::eachVersionIsAnnouncedOnceAcrossRestarts()
{
    TestProfile profile(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), TestProfile::ClockKind::System);
    TestProfile::registerDefaults();
    LoopbackHttpServer server;
    settings()->setObject(server.url(QStringLiteral("/2112/Nivo_update.xml")).toString(),
                          QStringLiteral("updateURL"));
    // The reset below drops the settings held in memory, so the address is written out first for
    // the later checks to find.
    settings()->synchronize();
    QCOMPARE(check(&server, announcing(190)).size(), 1);
    QCOMPARE(check(&server, announcing(190)).size(), 0);

    SettingsStore::resetSharedInstance();   // a restart reads the stored settings
    TestProfile::registerDefaults();
    QCOMPARE(check(&server, announcing(190)).size(), 0);
    QCOMPARE(check(&server, announcing(191)).size(), 1);
    // All four checks fetched the document: a version already shown suppresses the announcement,
    // not the request.
    QCOMPARE(server.requestsFor(QStringLiteral("/2112/Nivo_update.xml")), 4);
}

QTEST_GUILESS_MAIN(tst_autoUpdate)
#include "tst_autoUpdate.moc"
