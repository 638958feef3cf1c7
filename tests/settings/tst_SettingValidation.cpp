#include "TestProfile.h"
#include "settings/SettingValidation.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QTest>

class tst_SettingValidation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emailAddress_data();
    void emailAddress();
    void telephoneNumber_data();
    void telephoneNumber();
    void url_data();
    void url();
    void folder();
    void byKey_data();
    void byKey();
    void rangesFitTheirKinds();
};

void tst_SettingValidation::emailAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << "name@example.org" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("two, comma") << "a@example.org,b@example.org" << false;
    QTest::newRow("two, semicolon") << "a@example.org; b@example.org" << false;
    QTest::newRow("CR LF header") << "a@example.org\r\nBcc: x@example.org" << false;
    QTest::newRow("LF") << "a@example.org\nb" << false;
    QTest::newRow("no at") << "example.org" << false;
    QTest::newRow("no domain dot") << "name@localhost" << false;
    QTest::newRow("angle brackets") << "<name@example.org>" << false;
    QTest::newRow("nothing before at") << "@example.org" << false;
}

void tst_SettingValidation::emailAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QCOMPARE(SettingValidation::emailAddress(text).isEmpty(), usable);
}

void tst_SettingValidation::telephoneNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::newRow("international") << "+44 141 496 0000" << true;
    QTest::newRow("brackets dashes") << "(0141) 496-0000" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("one digit") << "7" << false;
    QTest::newRow("letters") << "0141 CALL ME" << false;
    QTest::newRow("AT command") << "0141;ATH" << false;
    QTest::newRow("line break") << "0141\r496" << false;
    QTest::newRow("plus inside") << "0141+496" << false;
}

void tst_SettingValidation::telephoneNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QCOMPARE(SettingValidation::telephoneNumber(text).isEmpty(), usable);
}

void tst_SettingValidation::url_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("schemes");
    QTest::addColumn<bool>("usable");
    const QStringList web = {QStringLiteral("http"), QStringLiteral("https")};
    const QStringList ftp = {QStringLiteral("ftp"), QStringLiteral("ftps"), QStringLiteral("sftp")};
    QTest::newRow("https") << "https://example.org/a.jpg" << web << true;
    QTest::newRow("file scheme") << "file:///etc/passwd" << web << false;
    QTest::newRow("ftp for web") << "ftp://example.org/" << web << false;
    QTest::newRow("ftp for upload") << "ftp://example.org/www" << ftp << true;
    QTest::newRow("login inside") << "ftp://me:secret@example.org/" << ftp << false;
    QTest::newRow("no host") << "https:///a" << web << false;
    QTest::newRow("space") << "https://example.org/a b" << web << false;
    QTest::newRow("empty allowed") << "" << web << true;
}

void tst_SettingValidation::url()
{
    QFETCH(QString, text);
    QFETCH(QStringList, schemes);
    QFETCH(bool, usable);
    QCOMPARE(SettingValidation::url(text, schemes).isEmpty(), usable);
}

void tst_SettingValidation::folder()
{
    TestProfile profile;
    const QString existing = profile.filePath(QStringLiteral("pages"));
    QVERIFY(QDir().mkpath(existing));
    QVERIFY(SettingValidation::folder(existing).isEmpty());
    QVERIFY(SettingValidation::folder(profile.filePath(QStringLiteral("new/deeper"))).isEmpty());
    QVERIFY(!SettingValidation::folder(QStringLiteral("relative/path")).isEmpty());
    QVERIFY(!SettingValidation::folder(QString()).isEmpty());
    QFile plain(profile.filePath(QStringLiteral("a-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(!SettingValidation::folder(plain.fileName()).isEmpty());
    QVERIFY(!SettingValidation::folder(plain.fileName() + QStringLiteral("/below")).isEmpty());
}

// Through the table: the kind of the key reads the text, the key's rule holds the value.
void tst_SettingValidation::byKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("bool yes") << "kicker"
                              << "yes" << true << QVariant("YES");
    QTest::newRow("bool 0") << "kicker"
                            << "0" << true << QVariant("NO");
    QTest::newRow("bool word") << "kicker"
                               << "maybe" << false << QVariant();
    QTest::newRow("index") << "pressureUnitsMenu"
                           << "2" << true << QVariant(qint64(2));
    QTest::newRow("index above menu") << "pressureUnitsMenu"
                                      << "3" << false << QVariant();
    QTest::newRow("index not whole") << "Scale"
                                     << "7.5" << false << QVariant();
    QTest::newRow("index words") << "Scale"
                                 << "seven" << false << QVariant();
    QTest::newRow("float") << "graphLineWidth"
                           << "2.5" << true << QVariant(2.5);
    QTest::newRow("float too thin") << "graphLineWidth"
                                    << "0" << false << QVariant();
    QTest::newRow("colour over 1") << "Location2ColourRed"
                                   << "1.5" << false << QVariant();
    QTest::newRow("number") << "docsVersion"
                            << "2" << true << QVariant(qint64(2));
    QTest::newRow("string") << "wpTitleText"
                            << "My station" << true << QVariant("My station");
    QTest::newRow("string two lines") << "wpTitleText"
                                      << "a\nb" << false << QVariant();
    QTest::newRow("address") << "Email2"
                             << "b@example.org" << true << QVariant("b@example.org");
    QTest::newRow("two addresses") << "Email2"
                                   << "a@x.org,b@x.org" << false << QVariant();
    QTest::newRow("transport") << "mailTransport"
                               << "Sendmail" << true << QVariant("sendmail");
    QTest::newRow("transport other") << "mailTransport"
                                     << "pigeon" << false << QVariant();
    QTest::newRow("update over http") << "updateURL"
                                      << "http://example.org/u.xml" << false << QVariant();
    QTest::newRow("free text") << "UserText"
                               << "two\nlines" << true << QVariant("two\nlines");
    QTest::newRow("dictionary") << "windowPositions1"
                                << "x" << false << QVariant();
}

void tst_SettingValidation::byKey()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QFETCH(QVariant, stored);
    const AnySettingKey setting = SettingsDefaults::find(key);
    QVERIFY(setting.isValid());
    QVariant value;
    QString message;
    QCOMPARE(SettingValidation::parse(setting, text, &value, &message), usable);
    QCOMPARE(message.isEmpty(), usable);
    if (usable)
        QCOMPARE(value, stored);
    QCOMPARE(SettingValidation::check(setting, text).isEmpty(), usable);
}

void tst_SettingValidation::rangesFitTheirKinds()
{
    int ranged = 0;
    for (const SettingsDefaults::Key &key : SettingsDefaults::table()) {
        const SettingValidation::Rule rule =
            SettingValidation::ruleOf(AnySettingKey(key.name, key.kind));
        if (rule.check == SettingValidation::Rule::Check::Range) {
            ++ranged;
            QVERIFY2(key.kind != SettingKind::String, key.name);
            QVERIFY2(rule.minimum <= rule.maximum, key.name);
        }
    }
    QVERIFY(ranged > 30);
    QCOMPARE(int(SettingValidation::ruleOf(Keys::Email1).check),
             int(SettingValidation::Rule::Check::Email));
    QCOMPARE(int(SettingValidation::ruleOf(Keys::SMSTelNumber).check),
             int(SettingValidation::Rule::Check::Telephone));
}

QTEST_GUILESS_MAIN(tst_SettingValidation)
#include "tst_SettingValidation.moc"
