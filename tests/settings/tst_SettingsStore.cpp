/*
 * Checks SettingsStore by writing values under keys and reading them back through its bool,
 * integer, float, string and object readers. The tests that use a store create a TestProfile first
 * and then take the shared store or, for the log test, open stores on a file of their own. To show
 * that a value reached the INI file, a test calls synchronize, resetSharedInstance and
 * sharedInstance in that order and repeats the read. Defaults count once a test has called
 * registerStandardDefaults itself; the last test reads the defaults table directly and opens no
 * store.
 */
#include "TestProfile.h"
#include "base/LogManager.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include <QTest>

class tst_SettingsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest finds the rows of a test by name: the slot with the suffix _data feeds the slot
    // without it, so the two must be renamed together.
    void conversions_data();
    void conversions();
    void freshStoreDefaults_data();
    void freshStoreDefaults();
    void writtenValueReadsBackAfterRestart_data();
    void writtenValueReadsBackAfterRestart();
    void windowPositionsRoundTrip();
    void transientValueIsNeverWritten();
    void unreadableLinesAreLoggedOnce();
    void locationSetMenus();
    void defaultsTableIsConsistent();
};

// One value, read through every reader: a string and a number for the same key read the same.
void tst_SettingsStore::conversions_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<float>("asFloat");
    QTest::newRow("YES") << QVariant(QStringLiteral("YES")) << true << qint64(1) << 1.0f;
    QTest::newRow("yes any case") << QVariant(QStringLiteral("yEs")) << true << qint64(1) << 1.0f;
    QTest::newRow("NO") << QVariant(QStringLiteral("NO")) << false << qint64(0) << 0.0f;
    QTest::newRow("numeral 1") << QVariant(QStringLiteral("1")) << true << qint64(1) << 1.0f;
    QTest::newRow("numeral 0") << QVariant(QStringLiteral("0")) << false << qint64(0) << 0.0f;
    QTest::newRow("number 1") << QVariant(1) << true << qint64(1) << 1.0f;
    QTest::newRow("number 0") << QVariant(0) << false << qint64(0) << 0.0f;
    QTest::newRow("5.0 as index") << QVariant(QStringLiteral("5.0")) << true << qint64(5) << 5.0f;
    // The bool reader follows the whole number, not its integer part: 0.209195 is true although
    // the integer reader gives 0.
    QTest::newRow("float string") << QVariant(QStringLiteral("0.209195")) << true << qint64(0)
                                  << 0.209195f;
    // Leading blanks are skipped and reading stops at the first character that is not part of the
    // number, so " 12abc" gives 12.
    QTest::newRow("leading number")
        << QVariant(QStringLiteral(" 12abc")) << true << qint64(12) << 12.0f;
    // The integer reader cuts towards zero: -3.5 gives -3, where rounding down would give -4.
    QTest::newRow("negative") << QVariant(QStringLiteral("-3.5")) << true << qint64(-3) << -3.5f;
    // Text that is neither YES nor NO and has no leading number reads as 0 and false, just as the
    // empty string does.
    QTest::newRow("words") << QVariant(QStringLiteral("Glasgow")) << false << qint64(0) << 0.0f;
    QTest::newRow("empty") << QVariant(QString()) << false << qint64(0) << 0.0f;
    QTest::newRow("double") << QVariant(2.75) << true << qint64(2) << 2.75f;
    QTest::newRow("bool true") << QVariant(true) << true << qint64(1) << 1.0f;
}

void tst_SettingsStore::conversions()
{
    QFETCH(QVariant, value);
    QFETCH(bool, asBool);
    QFETCH(qint64, asInteger);
    QFETCH(float, asFloat);
    TestProfile profile;
    SettingsStore *store = SettingsStore::sharedInstance();
    // No standard defaults are registered here, so the reads below answer from this write alone.
    store->setObject(value, QStringLiteral("someKey"));
    QCOMPARE(store->boolForKey(QStringLiteral("someKey")), asBool);
    QCOMPARE(store->integerForKey(QStringLiteral("someKey")), asInteger);
    // QCOMPARE compares floats with a relative tolerance, which absorbs the rounding of 0.209195;
    // where 0 is expected, the result must be exactly 0.
    QCOMPARE(store->floatForKey(QStringLiteral("someKey")), asFloat);

    // The same after the INI file has been written and read back.
    store->synchronize();
    SettingsStore::resetSharedInstance();
    // The pointer is fetched again because the one held before the reset belongs to the previous
    // instance.
    store = SettingsStore::sharedInstance();
    QCOMPARE(store->boolForKey(QStringLiteral("someKey")), asBool);
    QCOMPARE(store->integerForKey(QStringLiteral("someKey")), asInteger);
    QCOMPARE(store->floatForKey(QStringLiteral("someKey")), asFloat);
}

void tst_SettingsStore::freshStoreDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<float>("asFloat");
    QTest::newRow("Scale") << "Scale" << true << qint64(1) << 1.0f;
    QTest::newRow("wind direction units") << "winddirectionUnitsMenu" << true << qint64(1) << 1.0f;
    QTest::newRow("export locations") << "exportLocationMenu" << true << qint64(6) << 6.0f;
    QTest::newRow("imagery rate") << "imageryUpdateMenu1" << true << qint64(5) << 5.0f;
    QTest::newRow("dock update time") << "dockUpdateTime" << true << qint64(5) << 5.0f;
    QTest::newRow("logWinOpen registered as 1") << "logWinOpen" << true << qint64(1) << 1.0f;
    QTest::newRow("imageryOn registered as 1") << "imageryOn2" << true << qint64(1) << 1.0f;
    QTest::newRow("registered YES") << "Location1InUse" << true << qint64(1) << 1.0f;
    // A registered NO reads like a key without a default, so these readers cannot tell the two
    // apart.
    QTest::newRow("registered NO") << "kicker" << false << qint64(0) << 0.0f;
    // This key and the three after it have no registered default and must read exactly like the
    // unknown key further down: false, 0 and 0.0.
    QTest::newRow("windchill window not registered")
        << "WindchillGraphWinOpen" << false << qint64(0) << 0.0f;
    QTest::newRow("web cam not registered") << "webCamEnabled" << false << qint64(0) << 0.0f;
    QTest::newRow("lockTempDew not registered") << "lockTempDew" << false << qint64(0) << 0.0f;
    QTest::newRow("journal menu not registered")
        << "wpJournalLocationMenu" << false << qint64(0) << 0.0f;
    QTest::newRow("unknown key") << "noSuchKey" << false << qint64(0) << 0.0f;
    // The default 1.7 keeps its fraction in the float reader and is cut to 1 in the integer
    // reader.
    QTest::newRow("line width") << "graphLineWidth" << true << qint64(1) << 1.7f;
}

void tst_SettingsStore::freshStoreDefaults()
{
    QFETCH(QString, key);
    QFETCH(bool, asBool);
    QFETCH(qint64, asInteger);
    QFETCH(float, asFloat);
    TestProfile profile(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), TestProfile::ClockKind::Manual,
                        TestProfile::Network::AsDefaults);
    SettingsStore *store = SettingsStore::sharedInstance();
    // Nothing is written in this test, so the values read next can come from the registered
    // defaults alone.
    store->registerStandardDefaults();
    QCOMPARE(store->boolForKey(key), asBool);
    QCOMPARE(store->integerForKey(key), asInteger);
    QCOMPARE(store->floatForKey(key), asFloat);
}

void tst_SettingsStore::writtenValueReadsBackAfterRestart_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("asString");
    QTest::newRow("string") << "Location1" << QVariant(QStringLiteral("Oslo, Norway"))
                            << "Oslo, Norway";
    // The characters =, ;, comma, quotes and brackets have a meaning of their own in an INI file;
    // the text must come back with each of them in place.
    QTest::newRow("string with separators")
        << "UserText" << QVariant(QStringLiteral("a=b; c, d \"e\" [f]")) << "a=b; c, d \"e\" [f]";
    QTest::newRow("non-ASCII") << "Location2" << QVariant(QStringLiteral("Zürich, Schweiz"))
                               << "Zürich, Schweiz";
    // Written as an int and read as text: the string reader has to turn 8989 into "8989" after the
    // restart.
    QTest::newRow("number") << "buildNumber" << QVariant(8989) << "8989";
}

void tst_SettingsStore::writtenValueReadsBackAfterRestart()
{
    QFETCH(QString, key);
    QFETCH(QVariant, written);
    QFETCH(QString, asString);
    TestProfile profile;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    SettingsStore::sharedInstance()->setObject(written, key);
    QVERIFY(SettingsStore::sharedInstance()->synchronize());
    SettingsStore::resetSharedInstance();
    SettingsStore *store = SettingsStore::sharedInstance();
    // Registering the defaults again after the restart must leave the value from the file in front
    // of them.
    store->registerStandardDefaults();
    // Pins the place of the file as well, since a store that opened some other file could still
    // return the right value.
    QVERIFY(store->fileName().endsWith(QLatin1String("/config/Nivostat/Nivostat.conf")));
    QCOMPARE(store->stringForKey(key), asString);
}

void tst_SettingsStore::windowPositionsRoundTrip()
{
    TestProfile profile;
    QVariantMap positions;
    const char *keys[] = {
        "tempWinPos",      "dewWinPos",           "windchillWinPos",     "pressureWinPos",
        "windspeedWinPos", "winddirectionWinPos", "precipitationWinPos", "precipitationCWinPos",
        "RHWinPos"};
    int i = 0;
    // The counter is raised before it is used, so the first window gets 10 and the ninth gets 90.
    // As no two positions are equal, swapped entries would show. The blank at the end of each text
    // is part of the value and must survive too.
    for (const char *key : keys)
        positions.insert(QString::fromLatin1(key),
                         QStringLiteral("%1 40 520 300 0 0 1920 1080 ").arg(10 * ++i));
    // The nine positions are stored as one map under a single key, so the comparison below covers
    // keys and values together.
    SettingsStore::sharedInstance()->setObject(positions, QStringLiteral("windowPositions3"));
    SettingsStore::sharedInstance()->synchronize();
    SettingsStore::resetSharedInstance();
    const QVariant read = SettingsStore::sharedInstance()->objectForKey("windowPositions3");
    QCOMPARE(read.toMap(), positions);
}

// A command's --set answers for its run only; a later real write wins over it.
// QSettings skips a line it cannot read and drops it at its next write: the log names such
// lines once, as the first store of the file found them.
void tst_SettingsStore::unreadableLinesAreLoggedOnce()
{
    TestProfile profile;
    const QString path = profile.filePath(QStringLiteral("odd.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nLocation3InUse=NO\nthis is no setting\n; a comment\n=5\n");
    file.close();
    const QString entry = QStringLiteral("has 2 line(s) that cannot be read (line 3, 5)");
    {
        SettingsStore first(path);
        first.setObject(QStringLiteral("NO"), QStringLiteral("Location2InUse"));
        first.synchronize();   // rewrites the file without the lines it could not read
        // Opened after the rewrite, this store finds a file without the odd lines. It registers
        // its defaults before the first store does, so the order of these calls must not lose or
        // repeat the entry.
        SettingsStore second(path);
        second.registerStandardDefaults();
        first.registerStandardDefaults();
        // The readable line between the odd ones has to survive the rewrite.
        QCOMPARE(first.stringForKey(QStringLiteral("Location3InUse")), QStringLiteral("NO"));
    }
    SettingsStore later(path);
    later.registerStandardDefaults();
    // A count of 1 rules out both a missing entry and a repeat by the second or the later store.
    QCOMPARE(LogManager::sharedInstance()->logText().count(entry), 1);
}

void tst_SettingsStore::transientValueIsNeverWritten()
{
    TestProfile profile;
    SettingsStore *store = SettingsStore::sharedInstance();
    store->registerStandardDefaults();
    store->setObject(QStringLiteral("1"), QStringLiteral("temperatureUnitsMenu"));
    // The transient 0 hides the real 1 while this instance lives, but synchronize must still write
    // the 1.
    store->setTransient(QStringLiteral("0"), QStringLiteral("temperatureUnitsMenu"));
    QCOMPARE(store->integerForKey(QStringLiteral("temperatureUnitsMenu")), 0);
    QVERIFY(store->synchronize());
    SettingsStore::resetSharedInstance();
    store = SettingsStore::sharedInstance();
    QCOMPARE(store->integerForKey(QStringLiteral("temperatureUnitsMenu")), 1);
    store->setTransient(QStringLiteral("0"), QStringLiteral("temperatureUnitsMenu"));
    // The same two calls in the opposite order: a real write after the transient one takes its
    // place, so the store answers 1 without a restart.
    store->setObject(QStringLiteral("1"), QStringLiteral("temperatureUnitsMenu"));
    QCOMPARE(store->integerForKey(QStringLiteral("temperatureUnitsMenu")), 1);
}

// The location-set menu index plus one is a bit set; the data e-mail menu is the bit set itself.
void tst_SettingsStore::locationSetMenus()
{
    TestProfile profile;
    SettingsStore *store = SettingsStore::sharedInstance();
    store->registerStandardDefaults();
    // Index 2 plus one is 3, binary 011, so bits 1 and 2 are set and bit 4 is not: locations 1 and
    // 2.
    store->setObject(2, QStringLiteral("iceAlertLocationMenu"));
    // Here 2 is already the bit set, binary 010. Adding one, as for the other menu, would wrongly
    // bring in location 1.
    store->setObject(QStringLiteral("2"), QStringLiteral("emailDataMenu"));
    const qint64 ice = store->integerForKey(QStringLiteral("iceAlertLocationMenu")) + 1;
    const qint64 mail = store->integerForKey(QStringLiteral("emailDataMenu"));
    QCOMPARE(ice & 1, 1);   // location 1
    QCOMPARE(ice & 2, 2);   // location 2
    QCOMPARE(ice & 4, 0);
    QCOMPARE(mail, 2);   // location 2 only
}

void tst_SettingsStore::defaultsTableIsConsistent()
{
    QSet<QString> seen;
    for (const SettingsDefaults::Key &key : SettingsDefaults::table()) {
        const QString name = QString::fromLatin1(key.name);
        // The key name is passed as the message so that a failure says which entry is there twice.
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
        // A dictionary entry must carry an invalid default, which means that none is registered
        // for it.
        if (key.kind == SettingsDefaults::Kind::Dictionary)
            QVERIFY(!key.registeredDefault.isValid());
    }
    QCOMPARE(SettingsDefaults::registeredDefaults().value("Location1decoderName").toString(),
             QStringLiteral("Open-Meteo decoder"));
    QCOMPARE(SettingsDefaults::registeredDefaults().value("Location3_URL2").toString(),
             QStringLiteral("YSSY"));
}

// The test class is defined in this source file, so the moc output has to be included here, after
// the class, for its slots to be linked in.
QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_SettingsStore.moc"
