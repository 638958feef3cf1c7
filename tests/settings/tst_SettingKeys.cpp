#include "TestProfile.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class tst_SettingKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void familiesNameTheirPlaces_data();
    void familiesNameTheirPlaces();
    void outOfRangePlaceReadsAsUnknown();
    void everyFamilyMemberIsInTheTable();
    void typedReadsKeepTheStoredFormat();
    void changedOnlyWhenTheReadingChanges_data();
    void changedOnlyWhenTheReadingChanges();
    void transientValueTellsItsChange();
    void unknownNamesAreCounted();
    void programReadsNoKeyByName();
};

void tst_SettingKeys::familiesNameTheirPlaces_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in use of index 0")
        << Keys::LocationInUse.ofIndex(0).string() << QStringLiteral("Location1InUse");
    QTest::newRow("name of number 3")
        << Keys::Location.ofNumber(3).string() << QStringLiteral("Location3");
    QTest::newRow("address 2 of index 1")
        << Keys::LocationURL2.ofIndex(1).string() << QStringLiteral("Location2_URL2");
    QTest::newRow("decoder 3 of index 2") << Keys::LocationDecoderName3.ofIndex(2).string()
                                          << QStringLiteral("Location3decoderName3");
    QTest::newRow("colour of index 1")
        << Keys::LocationColour.ofIndex(1).green.string() << QStringLiteral("Location2ColourGreen");
    QTest::newRow("notes of number 2")
        << Keys::wpLocNotes.ofNumber(2).string() << QStringLiteral("wpLoc2Notes");
    QTest::newRow("imagery rate of index 2")
        << Keys::imageryUpdateMenu.ofIndex(2).string() << QStringLiteral("imageryUpdateMenu3");
    QTest::newRow("e-mail 2") << Keys::Email.ofNumber(2).string() << QStringLiteral("Email2");
    QTest::newRow("positions 5") << Keys::windowPositions.ofNumber(5).string()
                                 << QStringLiteral("windowPositions5");
}

void tst_SettingKeys::familiesNameTheirPlaces()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(key, expected);
}

void tst_SettingKeys::outOfRangePlaceReadsAsUnknown()
{
    TestProfile profile;
    TestProfile::registerDefaults();
    SettingsStore *store = SettingsStore::sharedInstance();
    QVERIFY(!Keys::LocationInUse.ofIndex(3).isValid());
    QVERIFY(!Keys::Location.ofNumber(0).isValid());
    QVERIFY(!Keys::Email.ofNumber(3).isValid());
    const int before = store->unknownKeyReads();
    QCOMPARE(store->boolForKey(Keys::LocationInUse.ofIndex(3)), false);
    QCOMPARE(store->stringForKey(Keys::Location.ofIndex(-1)), QString());
    QCOMPARE(store->unknownKeyReads(), before + 2);
    // Writing to no key writes nothing.
    store->setString(QStringLiteral("x"), Keys::Location.ofIndex(5));
    QVERIFY(!store->objectForKey(QString()).isValid());
}

void tst_SettingKeys::everyFamilyMemberIsInTheTable()
{
    const auto check = [](AnySettingKey key, SettingKind kind) {
        SettingKind tableKind;
        QVERIFY2(SettingsDefaults::kindOf(key.string(), &tableKind), key.name);
        QVERIFY2(tableKind == kind, key.name);
    };
    for (int index = 0; index < 3; ++index) {
        check(Keys::Location.ofIndex(index), SettingKind::String);
        check(Keys::LocationSearch.ofIndex(index), SettingKind::String);
        check(Keys::LocationInUse.ofIndex(index), SettingKind::Bool);
        check(Keys::LocationURL.ofIndex(index), SettingKind::String);
        check(Keys::LocationURL2.ofIndex(index), SettingKind::String);
        check(Keys::LocationURL3.ofIndex(index), SettingKind::String);
        check(Keys::LocationDecoderName.ofIndex(index), SettingKind::String);
        check(Keys::LocationDecoderName2.ofIndex(index), SettingKind::String);
        check(Keys::LocationDecoderName3.ofIndex(index), SettingKind::String);
        check(Keys::LocationColour.ofIndex(index).red, SettingKind::Float);
        check(Keys::LocationColour.ofIndex(index).blue, SettingKind::Float);
        check(Keys::showGraph.ofIndex(index), SettingKind::Bool);
        check(Keys::wpLocNotes.ofIndex(index), SettingKind::String);
        check(Keys::imageryOn.ofIndex(index), SettingKind::Bool);
        check(Keys::imageryURL.ofIndex(index), SettingKind::String);
        check(Keys::imageryUpdateMenu.ofIndex(index), SettingKind::Index);
    }
    QCOMPARE(QString::fromLatin1(Keys::LocationColour.ofIndex(2).blue.name),
             QStringLiteral("Location3ColourBlue"));
    QVERIFY(SettingsDefaults::isKnown(QStringLiteral("windowFrames/logWindow")));
    QVERIFY(SettingsDefaults::isKnown(QStringLiteral("windowPositions2/tempWinPos")));
    QVERIFY(!SettingsDefaults::isKnown(QStringLiteral("Scale/entry")));   // not a dictionary
    QVERIFY(!SettingsDefaults::isKnown(QStringLiteral("windowFrames/")));
    QVERIFY(!SettingsDefaults::isKnown(QStringLiteral("Location4InUse")));
}

// The typed writers store what the profiles have always held: "YES"/"NO", numbers, numerals.
void tst_SettingKeys::typedReadsKeepTheStoredFormat()
{
    TestProfile profile;
    SettingsStore *store = SettingsStore::sharedInstance();
    store->setBool(true, Keys::kicker);
    store->setInteger(7, Keys::Scale);
    store->setFloat(0.5f, Keys::graphLineWidth);
    store->setString(QStringLiteral("Home"), Keys::Location1);
    store->setObject(QStringLiteral("1"), Keys::VControlPanel);
    store->setObject(QStringLiteral("10 40 520 300 0 0 1920 1080 "),
                     SettingEntry{Keys::windowFrames, QStringLiteral("logWindow")});
    QVERIFY(store->synchronize());
    QSettings file(store->fileName(), QSettings::IniFormat);
    QCOMPARE(file.value("kicker").toString(), QStringLiteral("YES"));
    QCOMPARE(file.value("Scale").toString(), QStringLiteral("7"));
    QCOMPARE(file.value("graphLineWidth").toString(), QStringLiteral("0.5"));
    QCOMPARE(file.value("Location1").toString(), QStringLiteral("Home"));
    QCOMPARE(file.value("VControlPanel").toString(), QStringLiteral("1"));
    QCOMPARE(file.value("windowFrames/logWindow").toString(),
             QStringLiteral("10 40 520 300 0 0 1920 1080 "));
    // Read back by key and by name alike.
    QCOMPARE(store->boolForKey(Keys::kicker), true);
    QCOMPARE(store->integerForKey(Keys::Scale), 7);
    QCOMPARE(store->integerForKey(QStringLiteral("Scale")), 7);
    QCOMPARE(store->stringForKey(SettingEntry{Keys::windowFrames, QStringLiteral("logWindow")}),
             QStringLiteral("10 40 520 300 0 0 1920 1080 "));
    QVERIFY(store->hasEntry({Keys::windowFrames, QStringLiteral("logWindow")}));
    QVERIFY(!store->hasEntry({Keys::windowFrames, QStringLiteral("other")}));
}

void tst_SettingKeys::changedOnlyWhenTheReadingChanges_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<bool>("tells");
    QTest::newRow("bool YES then 1") << "kicker" << QVariant("YES") << QVariant(1) << false;
    QTest::newRow("bool YES then NO") << "kicker" << QVariant("YES") << QVariant("NO") << true;
    QTest::newRow("index numeral then number") << "Scale" << QVariant("7") << QVariant(7) << false;
    QTest::newRow("index 7 then 14") << "Scale" << QVariant(7) << QVariant(14) << true;
    QTest::newRow("float same") << "filter1" << QVariant("0.5") << QVariant(0.5) << false;
    QTest::newRow("float other") << "filter1" << QVariant(0.5) << QVariant(0.25) << true;
    QTest::newRow("string same") << "Email1" << QVariant("a@b.c") << QVariant("a@b.c") << false;
    QTest::newRow("string other") << "Email1" << QVariant("a@b.c") << QVariant("d@e.f") << true;
}

void tst_SettingKeys::changedOnlyWhenTheReadingChanges()
{
    QFETCH(QString, key);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(bool, tells);
    TestProfile profile;
    TestProfile::registerDefaults();
    SettingsStore *store = SettingsStore::sharedInstance();
    QSignalSpy changed(store, &SettingsStore::changed);
    store->setObject(first, key);
    changed.clear();
    store->setObject(second, key);
    QCOMPARE(changed.size(), tells ? 1 : 0);
    if (tells)
        QCOMPARE(changed.at(0).at(0).toString(), key);
}

void tst_SettingKeys::transientValueTellsItsChange()
{
    TestProfile profile;
    TestProfile::registerDefaults();
    SettingsStore *store = SettingsStore::sharedInstance();
    QSignalSpy changed(store, &SettingsStore::changed);
    store->setTransient(QStringLiteral("0"), Keys::temperatureUnitsMenu);   // the default
    QCOMPARE(changed.size(), 0);
    store->setTransient(QStringLiteral("1"), Keys::temperatureUnitsMenu);
    QCOMPARE(changed.size(), 1);
    QVERIFY(changed.at(0).at(0).toString() == Keys::temperatureUnitsMenu);
    // A write that leaves the reading as it was tells nothing.
    store->setInteger(0, Keys::Scale);
    QCOMPARE(changed.size(), 2);   // 1 -> 0
    store->setInteger(0, Keys::Scale);
    QCOMPARE(changed.size(), 2);
}

void tst_SettingKeys::unknownNamesAreCounted()
{
    TestProfile profile;
    TestProfile::registerDefaults();
    SettingsStore *store = SettingsStore::sharedInstance();
    const int before = store->unknownKeyReads();
    QCOMPARE(store->boolForKey(Keys::Location1InUse), true);
    QCOMPARE(store->stringForKey(QStringLiteral("Location1")),
             QStringLiteral("GLASGOW, United Kingdom"));
    QCOMPARE(store->integerForKey(QStringLiteral("windowPositions3/tempWinPos")), 0);
    QCOMPARE(store->unknownKeyReads(), before);
    QCOMPARE(store->boolForKey(QStringLiteral("Locaton1InUse")), false);   // misspelt
    QCOMPARE(store->stringForKey(QStringLiteral("nothing")), QString());
    QCOMPARE(store->unknownKeyReads(), before + 2);
}

// The program reads and writes its settings through the typed keys only: a key written as text
// at a call would pass the compiler and read empty when misspelt.
void tst_SettingKeys::programReadsNoKeyByName()
{
    static const QRegularExpression call(QStringLiteral(
        R"((?:bool|integer|float|string|object)ForKey\s*\(\s*)"
        R"((?:QStringLiteral|QLatin1String|QLatin1StringView|QString|u?")|)"
        R"(set(?:Object|Bool|Float|Integer|String|Transient)\s*\()"
        R"([^;]*,\s*(?:QStringLiteral|QLatin1String|QLatin1StringView|")[^;]*\)\s*;|)"
        R"(locationKey(?:OfIndex)?\s*\()"));
    QStringList offenders;
    QDirIterator files(QStringLiteral(NIVO_SOURCE_DIR "/Code"), {"*.cpp", "*.h"}, QDir::Files,
                       QDirIterator::Subdirectories);
    int scanned = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/Code/settings/")))
            continue;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        ++scanned;
        auto it = call.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const int line = int(text.left(match.capturedStart()).count(u'\n')) + 1;
            offenders << QStringLiteral("%1:%2: %3")
                             .arg(path.mid(path.indexOf(QLatin1String("/Code/")) + 1))
                             .arg(line)
                             .arg(match.captured().simplified().left(100));
        }
    }
    QVERIFY(scanned > 100);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_SettingKeys)
#include "tst_SettingKeys.moc"
