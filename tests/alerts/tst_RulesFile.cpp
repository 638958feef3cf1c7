/*
 * Tests how the rules list travels to disk and back, including files that are missing, damaged or
 * only half written. Most tests start a controller with initRulesArray(), change the list or the
 * file beneath it, then save and look at the result. Python's plistlib serves as a second reader
 * and writer, so the format isn't judged by the program's own code alone. All of them work on the
 * default path, which init() looks up under a new profile.
 */
#include "TestProfile.h"
#include "alerts/AlertRule.h"
#include "alerts/OstrelRulesController.h"
#include "alerts/RulesFile.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "datastore/MonthFileWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
// A file that can't be opened gives the same empty array as an empty file, so callers that need
// the file to exist check that separately, as with kept.size() below.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // The data directory may not exist yet when a test writes before any controller has saved, and
    // opening a file doesn't create its directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // True means that the file opened and took the full length. The file closes on return, so the
    // bytes are there for the next reader.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs Debian's Python on a script with the arguments; its standard output.
QByteArray python(const QString &script, const QStringList &arguments, int *status)
{
    QProcess process;
    // With "-c" the script text comes first, and the arguments after it start at sys.argv[1].
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), script} + arguments);
    // Also reached when Python can't be started. The status of -1 makes the caller's comparison
    // with 0 fail, and the limit of 30 seconds keeps a stuck script from holding up the run.
    if (!process.waitForFinished(30000)) {
        *status = -1;
        return {};
    }
    *status = process.exitCode();
    // A Python traceback goes to the test output, since the caller sees nothing but the number.
    if (*status != 0)
        qWarning("%s", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// plistlib's reading of a file: every record's keys in file order and each value with the name
// of its property-list type.
const QString describe = QStringLiteral(R"(
import json, plistlib, sys
def kind(v):
    if isinstance(v, bool): return "bool"
    if isinstance(v, int): return "integer"
    if isinstance(v, str): return "string"
    if isinstance(v, dict): return {k: kind(x) for k, x in v.items()}
    return type(v).__name__
with open(sys.argv[1], "rb") as f:
    root = plistlib.load(f)
print(json.dumps({"root": type(root).__name__,
                  "rules": [{"keys": list(r.keys()), "kinds": kind(r), "values": r} for r in root]}))
)");

// Holds the characters a writer can easily spoil: an accented letter, "&", "<" and ">", which XML
// must escape, and a line break and a tab inside the mail text.
AlertRule sampleRule()
{
    AlertRule rule;
    rule.ruleName = QStringLiteral("Gale \u00e0 Oban & <Mull>");
    rule.conditions[0] = {3, 4, QStringLiteral("60")};
    rule.conditions[1] = {0, 0, QStringLiteral("Rain")};
    rule.logical1Menu = 2;
    rule.emailCheckBox = true;
    rule.emailTextView = QStringLiteral("Wind W$ at L$\n\tsince t$");
    rule.launchPath = QStringLiteral("/home/me/batten down.sh");
    rule.locationMenu = 6;
    return rule;
}
}   // namespace

// The rules file: created when missing, never written over when it cannot be read, written
// whole and in the form another property-list reader expects.
class tst_RulesFile final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void missingFileIsAnEmptyListAndIsCreated();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void independentReaderReadsTheSavedRules();
    void rulesWrittenByAnotherWriterAreRead();
    void controlCharactersDoNotSpoilTheFile();
    void failedSaveKeepsTheOldFile();
    void fileSpoiledWhileRunningIsNotWrittenOver();

private:
    std::unique_ptr<TestProfile> profile;
    QString path;
};

void tst_RulesFile::init()
{
    profile = std::make_unique<TestProfile>();
    TestProfile::registerDefaults();
    // Looked up after the profile is made, so that the path belongs to this test's profile; the
    // tests count on finding no rules file there at first.
    path = OstrelRulesController::defaultRulesFilePath();
}

void tst_RulesFile::cleanup()
{
    // The switch is static and outlives a test. Resetting it here also covers a test that stopped
    // early at a failed check, which would otherwise make later saves fail.
    MonthFileWriter::setFailBeforeRenameForTesting(false);
    profile.reset();
}

void tst_RulesFile::missingFileIsAnEmptyListAndIsCreated()
{
    QCOMPARE(path, NivoPaths::nivoDataDir() + QStringLiteral("/Nivo rules.plist"));
    OstrelRulesController rules;
    QSignalSpy counts(&rules, &OstrelRulesController::numberOfRulesChanged);
    // No value means that there is no list to read, which differs from a list with no rules. After
    // initRulesArray() the same call has a value, because the file now exists.
    QVERIFY(!rules.loadRulesArray());
    rules.initRulesArray();
    QCOMPARE(rules.numberOfRules(), 0);
    // Checked first because last() needs at least one recorded signal. Listeners are told the
    // count even when it is 0.
    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.last().at(0).toInt(), 0);
    QVERIFY(rules.loadRulesArray().has_value());
    int status = 0;
    const QJsonObject read = QJsonDocument::fromJson(python(describe, {path}, &status)).object();
    QCOMPARE(status, 0);
    QCOMPARE(read.value("root").toString(), QStringLiteral("list"));
    QVERIFY(read.value("rules").toArray().isEmpty());
}

// The rows range from bytes that are no property list at all to well-formed ones of the wrong
// shape. All must be kept aside, not partly loaded.
void tst_RulesFile::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not XML") << QByteArray("these are not the rules\n");
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n"
                                             "<array><dict><key>ruleName</key><string>Fr");
    QTest::newRow("a dictionary at the root")
        << QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>ruleName</key>"
                      "<string>Frost</string></dict></plist>\n");
    // One good rule stands beside the stray text. The entire file is refused, since loading the
    // good rule and saving later would lose the rest.
    QTest::newRow("a text among the rules")
        << QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array><dict><key>ruleName"
                      "</key><string>Frost</string></dict><string>stray</string></array>"
                      "</plist>\n");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the data holds zero bytes: 8 characters and 5 bytes make 13,
    // while reading it as a C string would stop after 11.
    QTest::newRow("binary") << QByteArray("bplist00\xd1\x01\x02\x00\x00", 13);
}

void tst_RulesFile::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    // The damaged file must be in place before the controller starts, since initRulesArray() is
    // what moves it aside.
    QVERIFY(writeBytes(path, bytes));
    OstrelRulesController rules;
    rules.initRulesArray();
    QCOMPARE(rules.numberOfRules(), 0);

    const QStringList kept = QDir(QFileInfo(path).absolutePath())
                                 .entryList({QStringLiteral("Nivo rules.plist.unreadable-*")});
    // Exactly one copy is expected. This also proves that the file exists, which matters for the
    // "empty" row, where a missing file would compare equal to the bytes.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(contentsOf(QFileInfo(path).absolutePath() + u'/' + kept.first()), bytes);
    QVERIFY2(
        LogManager::sharedInstance()->logText().contains(
            QStringLiteral("The alert rules file %1 cannot be read; it was kept as").arg(path)),
        qPrintable(LogManager::sharedInstance()->logText()));

    // The rules made afterwards go to a new file; the kept one stays as it was.
    rules.appendRule(sampleRule().toRecord());
    QVERIFY(rules.saveRulesArray());
    // The new file holds just the rule added afterwards; nothing is taken over from the damaged
    // one.
    QCOMPARE(rules.loadRulesArray()->size(), 1);
    QCOMPARE(contentsOf(QFileInfo(path).absolutePath() + u'/' + kept.first()), bytes);
}

// Saves two rules and has plistlib report the key order, value types and values, so that a fault
// shared by the program's writer and reader would still show.
void tst_RulesFile::independentReaderReadsTheSavedRules()
{
    OstrelRulesController rules;
    rules.initRulesArray();
    rules.appendRule(sampleRule().toRecord());
    AlertRule second;
    second.ruleName = QStringLiteral("Frost");
    rules.appendRule(second.toRecord());
    QVERIFY(rules.saveRulesArray());

    int status = 0;
    const QJsonObject read = QJsonDocument::fromJson(python(describe, {path}, &status)).object();
    QCOMPARE(status, 0);
    const QJsonArray records = read.value("rules").toArray();
    QCOMPARE(records.size(), 2);
    const QJsonObject first = records.at(0).toObject();

    // The script sends the key order as a separate list because QJsonObject sorts its own keys,
    // which would hide the order in the file.
    QStringList keys;
    for (const QJsonValue &key : first.value("keys").toArray())
        keys.append(key.toString());
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());   // byte order: capitals first
    QCOMPARE(keys, sorted);
    QCOMPARE(keys, (QStringList{"SMSCheckBox", "condition1", "condition2", "condition3",
                                "emailCheckBox", "emailTextView", "launchCheckBox", "launchPath",
                                "locationMenu", "logical1Menu", "logical2Menu", "ruleName"}));

    const QJsonObject kinds = first.value("kinds").toObject();
    // The check boxes are stored as integers 0 or 1, not as property-list booleans. The script
    // tests for bool before int, because in Python a bool is also an int and would pass as one.
    for (const char *key : {"SMSCheckBox", "emailCheckBox", "launchCheckBox", "locationMenu",
                            "logical1Menu", "logical2Menu"})
        QCOMPARE(kinds.value(key).toString(), QStringLiteral("integer"));
    for (const char *key : {"ruleName", "emailTextView", "launchPath"})
        QCOMPARE(kinds.value(key).toString(), QStringLiteral("string"));
    QCOMPARE(kinds.value("condition1").toObject().value("varmenu").toString(),
             QStringLiteral("integer"));
    // The operand stays a string even when it is a number such as "60", since the same field holds
    // words for clauses on the conditions.
    QCOMPARE(kinds.value("condition1").toObject().value("varConditionVariable").toString(),
             QStringLiteral("string"));

    const QJsonObject values = first.value("values").toObject();
    // The accent, "&" and "<Mull>" come back unchanged, which shows that the writer escapes and
    // encodes them correctly.
    QCOMPARE(values.value("ruleName").toString(), sampleRule().ruleName);
    QCOMPARE(values.value("emailTextView").toString(), sampleRule().emailTextView);
    QCOMPARE(values.value("locationMenu").toInt(), 6);
    QCOMPARE(values.value("logical1Menu").toInt(), 2);
    QCOMPARE(values.value("condition1").toObject().value("varConditionVariable").toString(),
             QStringLiteral("60"));
    QCOMPARE(records.at(1).toObject().value("values").toObject().value("ruleName").toString(),
             QStringLiteral("Frost"));
}

void tst_RulesFile::rulesWrittenByAnotherWriterAreRead()
{
    // The script opens the path for writing but doesn't make its directory, and no controller has
    // run yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    int status = 0;
    python(QStringLiteral(R"(
import plistlib, sys
rule = {"ruleName": "Thaw", "logical1Menu": 0, "logical2Menu": 0, "emailCheckBox": 1,
        "SMSCheckBox": 0, "launchCheckBox": 0, "launchPath": "", "locationMenu": 2,
        "emailTextView": "T$",
        "condition1": {"varmenu": 1, "varConditionMenu": 4, "varConditionVariable": "3"},
        "condition2": {"varmenu": 0, "varConditionMenu": 0, "varConditionVariable": ""},
        "condition3": {"varmenu": 0, "varConditionMenu": 0, "varConditionVariable": ""}}
with open(sys.argv[1], "wb") as f:
    plistlib.dump([rule], f)
)"),
           {path}, &status);
    QCOMPARE(status, 0);
    OstrelRulesController rules;
    rules.initRulesArray();
    QCOMPARE(rules.numberOfRules(), 1);
    const AlertRule rule = AlertRule::fromRecord(rules.getRulesArray().first());
    QCOMPARE(rule.ruleName, QStringLiteral("Thaw"));
    QCOMPARE(rule.locationMenu, 2);
    QVERIFY(rule.emailCheckBox);
    CurrentData warm;
    warm.currentTemperature = 4;
    // The clause asks for a temperature above 3: 4 passes, and the default reading in the next
    // line doesn't. The rule's location menu of 2 includes place 1.
    QVERIFY(rules.testRule(0, 1, warm));
    QVERIFY(!rules.testRule(0, 1, CurrentData()));
}

void tst_RulesFile::controlCharactersDoNotSpoilTheFile()
{
    OstrelRulesController rules;
    rules.initRulesArray();
    AlertRule rule = sampleRule();
    // XML 1.0 can't hold these two characters, not even as escapes, so written as they are they
    // would make the whole list unreadable.
    rule.ruleName = QStringLiteral("Bell\x07 and escape\x1b");
    rules.appendRule(rule.toRecord());
    QVERIFY(rules.saveRulesArray());
    int status = 0;
    python(describe, {path}, &status);
    QCOMPARE(status, 0);
    const std::optional<QList<QVariantMap>> read = rules.loadRulesArray();
    QVERIFY(read.has_value());
    // Each control character turns into one blank: "Bell" gets two in a row, its own and the
    // replacement, and the name ends with one.
    QCOMPARE(AlertRule::fromRecord(read->first()).ruleName, QStringLiteral("Bell  and escape "));
    // The line break and the tab in the mail text are control characters too, but XML allows them,
    // so they must survive.
    QCOMPARE(AlertRule::fromRecord(read->first()).emailTextView, rule.emailTextView);
}

void tst_RulesFile::failedSaveKeepsTheOldFile()
{
    OstrelRulesController rules;
    rules.initRulesArray();
    rules.appendRule(sampleRule().toRecord());
    QVERIFY(rules.saveRulesArray());
    // Taken after a good save, so the comparison below shows that the failing save left the old
    // list of one rule byte for byte.
    const QByteArray before = contentsOf(path);

    rules.appendRule(sampleRule().toRecord());
    // Makes the writer stop after preparing the new contents but before renaming them over the old
    // file, as an interrupted save would.
    MonthFileWriter::setFailBeforeRenameForTesting(true);
    QVERIFY(!rules.saveRulesArray());
    QCOMPARE(contentsOf(path), before);
    QCOMPARE(rules.numberOfRules(), 2);   // the list in memory stays as edited
    // The failed attempt leaves no further visible file next to the rules.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
             QStringList{QStringLiteral("Nivo rules.plist")});
}

// Here the file goes bad after a successful start. The save must look at what is on disk before
// replacing it, because the check at startup came too early to notice.
void tst_RulesFile::fileSpoiledWhileRunningIsNotWrittenOver()
{
    OstrelRulesController rules;
    rules.initRulesArray();
    const QByteArray spoiled("<?xml version=\"1.0\"?>\n<plist><array><dict>");
    QVERIFY(writeBytes(path, spoiled));
    rules.appendRule(sampleRule().toRecord());
    // The save still succeeds: the damaged file is moved aside first, then the list in memory is
    // written to the usual path.
    QVERIFY(rules.saveRulesArray());
    QCOMPARE(rules.loadRulesArray()->size(), 1);
    const QStringList kept = QDir(QFileInfo(path).absolutePath())
                                 .entryList({QStringLiteral("Nivo rules.plist.unreadable-*")});
    QCOMPARE(kept.size(), 1);
    QCOMPARE(contentsOf(QFileInfo(path).absolutePath() + u'/' + kept.first()), spoiled);
}

QTEST_GUILESS_MAIN(tst_RulesFile)
#include "tst_RulesFile.moc"
