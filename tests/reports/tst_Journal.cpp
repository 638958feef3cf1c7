/*
 * Drives a journal the way its window does, by typing, adding and back-dating entries, changing
 * place and quitting, and then checks the property list files left on disk. A profile with a clock
 * set by hand fixes the time of every new entry and moves the autosave on without waiting. Files
 * are prepared with a plain XML writer and read back through Python's plistlib, so the journal's
 * own reader never vouches for its own writer. Entries are kept newest first, with row 0 the
 * newest, and a current entry of -1 means that none is selected.
 */
#include "ManualClock.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "reports/Journal.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <memory>

namespace {
// A missing file and an empty one both give an empty array, so a test that cares about the
// difference has to check existence as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folders first, since opening a file for writing does not create them. A short write
// counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A journal file as the platform writes one, entries newest first.
QByteArray journalXml(const QStringList &times)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                     "\"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<array>\n";
    for (const QString &time : times) {
        // The time goes into the XML unescaped, so it must not contain markup characters such as &
        // or <.
        xml += "\t<dict>\n\t\t<key>journalEntry</key>\n\t\t<string>Note of " + time.toUtf8() +
               "</string>\n\t\t<key>journalTime</key>\n\t\t<string>" + time.toUtf8() +
               "</string>\n\t</dict>\n";
    }
    return xml + "</array>\n</plist>\n";
}

// The journal file as Python's plistlib reads it, as JSON.
QJsonDocument readWithPlistlib(const QString &path)
{
    QProcess python;
    // json.dumps writes other than ASCII characters as escapes by default, so the result does not
    // depend on Python's output encoding.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, plistlib, sys\n"
                                 "with open(sys.argv[1], 'rb') as f:\n"
                                 "    print(json.dumps(plistlib.load(f)))\n"),
                  path});
    // No interpreter, a timeout or a parse error in plistlib all end here. The null document has
    // an empty array, so the callers' comparisons fail instead of passing unnoticed.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput());
}

// Collects the times in row order, so a comparison checks the sorting along with the content.
QStringList times(const Journal &journal)
{
    QStringList list;
    for (int row = 0; row < journal.numberOfEntries(); ++row)
        list << journal.entryTime(row);
    return list;
}
}   // namespace

// The journal of a place as its window drives it, with the files it reads and writes.
class tst_Journal final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void backDating_data();
    void backDating();
    void autosaveLogsOnceAChange();
    void switchingPlaceWritesTheOpenJournal();
    void html_data();
    void html();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void fileReadByPlistlib();

private:
    QString logSince(qsizetype start) const
    {
        // The log also holds what came before, so a test notes its length first and looks only at
        // what was added.
        return LogManager::sharedInstance()->logText().mid(start);
    }

    // Declared before the journal, so it is also destroyed after it if cleanup() has not run.
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<Journal> journal;
};

void tst_Journal::init()
{
    // The 30 seconds matter: entry times are cut to 09:41, while the name of a file kept aside
    // shows them as 094130.
    profile = std::make_unique<TestProfile>(
        QDateTime(QDate(2005, 3, 8), QTime(9, 41, 30), Qt::LocalTime));
    TestProfile::registerDefaults();
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setObject(QStringLiteral("Hilltop"), QStringLiteral("Location1"));
    settings->setObject(QStringLiteral("Harbour"), QStringLiteral("Location2"));
    // Made after the place names are stored. No journal is opened yet; each test chooses how to do
    // that.
    journal = std::make_unique<Journal>();
}

void tst_Journal::cleanup()
{
    // The journal takes its time and its files from the profile, so it goes first.
    journal.reset();
    profile.reset();
}

// Entries at 07-Mar 14:30, 05-Mar 09:00 and 01-Mar 08:00; where a back-dated one goes.
void tst_Journal::backDating_data()
{
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("stored");
    QTest::newRow("older than every entry") << "28-Feb-2005, 10:00" << 3 << "28-Feb-2005, 10:00";
    // Existing entries hold rows 0 to 2. A time equal to that of row 1 counts as older than it, so
    // the new entry takes row 2.
    QTest::newRow("the time of an entry: after it")
        << "05-Mar-2005, 09:00" << 2 << "05-Mar-2005, 09:00";
    // The seconds are dropped before the comparison, not just on display. Otherwise 09:00:40 would
    // be newer than 09:00 and take row 1.
    QTest::newRow("seconds do not make it newer")
        << "2005-03-05T09:00:40" << 2 << "05-Mar-2005, 09:00";
    QTest::newRow("between two") << "2005-03-06 12:00" << 1 << "06-Mar-2005, 12:00";
    QTest::newRow("newer than every entry") << "08-Mar-2005, 09:00" << 0 << "08-Mar-2005, 09:00";
    // A position of -1 stands for a refused date: no entry is added and none becomes current.
    QTest::newRow("not a date") << "next blue moon" << -1 << "";
}

void tst_Journal::backDating()
{
    QFETCH(QString, dateText);
    QFETCH(int, position);
    QFETCH(QString, stored);
    const QStringList existing = {QStringLiteral("07-Mar-2005, 14:30"),
                                  QStringLiteral("05-Mar-2005, 09:00"),
                                  QStringLiteral("01-Mar-2005, 08:00")};
    QVERIFY(writeFile(Journal::journalPath(0), journalXml(existing)));
    journal->loadJournal(0);
    QCOMPARE(times(*journal), existing);

    // Success is the return value alone. The lists compared at the end show whether the entries
    // were touched.
    QCOMPARE(journal->retroDate(dateText), position >= 0);
    QStringList expected = existing;
    if (position >= 0) {
        expected.insert(position, stored);
        // The back-dated entry becomes the current one with no text, so what is typed next goes
        // into it.
        QCOMPARE(journal->currentEntry(), position);
        QVERIFY(journal->text().isEmpty());
    } else {
        QCOMPARE(journal->currentEntry(), -1);
    }
    QCOMPARE(times(*journal), expected);
}

// The autosave timer of the timebase: nothing pending, nothing written or logged; a change is
// written and logged once.
void tst_Journal::autosaveLogsOnceAChange()
{
    const QString path = Journal::journalPath(0);
    // Sets the autosave going. No place is loaded by hand, and the file checked below shows that
    // location 0 is the one opened.
    journal->awakeFromNib();
    const QString autosaved = QStringLiteral("Journal - autosave executed.");
    const qsizetype start = LogManager::sharedInstance()->logText().size();

    profile->clock()->advance(21);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!logSince(start).contains(autosaved));

    // There is no entry yet, so typing creates one and makes it current.
    journal->textDidChange(QStringLiteral("Frost on the lawn"));
    QCOMPARE(journal->currentEntry(), 0);
    QVERIFY(journal->isDirty());
    // The clock now stands at 09:42:11, yet the entry stays at 09:41: it keeps the time at which
    // it was begun, not that of the save.
    profile->clock()->advance(20);
    QCOMPARE(logSince(start).count(autosaved), 1);
    QVERIFY(!journal->isDirty());
    const QJsonArray entries = readWithPlistlib(path).array();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).toObject().value(QStringLiteral("journalEntry")).toString(),
             QStringLiteral("Frost on the lawn"));
    QCOMPARE(entries.at(0).toObject().value(QStringLiteral("journalTime")).toString(),
             QStringLiteral("08-Mar-2005, 09:41"));

    // Time for more autosaves, but with nothing changed since the last one the count must stay at
    // one.
    profile->clock()->advance(60);
    QCOMPARE(logSince(start).count(autosaved), 1);
}

void tst_Journal::switchingPlaceWritesTheOpenJournal()
{
    journal->loadJournal(0);
    journal->newEntry();   // never typed in: nothing changed
    QVERIFY(!journal->isDirty());
    QVERIFY(!QFileInfo::exists(Journal::journalPath(0)));

    // Leaving a place writes its journal even when it is not marked as changed, so the untouched
    // entry still reaches the disk.
    journal->changeJournalLocation(1);
    const QJsonArray entries = readWithPlistlib(Journal::journalPath(0)).array();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).toObject().value(QStringLiteral("journalTime")).toString(),
             QStringLiteral("08-Mar-2005, 09:41"));
    QCOMPARE(journal->location(), 1);
    QCOMPARE(journal->title(), QStringLiteral("Journal For Harbour"));
    // The new place has no file yet, which gives an empty journal and not an error.
    QCOMPARE(journal->numberOfEntries(), 0);
    QCOMPARE(SettingsStore::sharedInstance()->integerForKey(QStringLiteral("JournalLocation")), 1);
}

void tst_Journal::html_data()
{
    QTest::addColumn<QStringList>("notes");   // typed into new entries, oldest first
    QTest::addColumn<QString>("html");
    QTest::newRow("none") << QStringList{} << QStringLiteral("No journal entries yet");
    // Each line break becomes one <BR>. The note's final one comes before the two that close every
    // entry, hence three in a row at the end.
    QTest::newRow("line breaks and specials")
        << QStringList{QStringLiteral("Snow <b>deep</b> & crisp\nand even\n")}
        << QStringLiteral("<BR><B>08-Mar-2005, 09:41</B><BR>Snow &lt;b&gt;deep&lt;/b&gt; &amp; "
                          "crisp<BR>and even<BR><BR><BR>");
    QTest::newRow("a script is text")
        << QStringList{QStringLiteral("<script>alert(\"x\")</script>")}
        << QStringLiteral("<BR><B>08-Mar-2005, 09:41</B><BR>&lt;script&gt;alert(&quot;x&quot;)"
                          "&lt;/script&gt;<BR><BR>");
    // The entry never typed in is written with the next entry.
    QTest::newRow("an entry never typed in, newest first")
        << QStringList{QStringLiteral("Sunny"), QString(), QStringLiteral("Rain")}
        << QStringLiteral("<BR><B>08-Mar-2005, 09:41</B><BR>Rain<BR><BR>"
                          "<BR><B>08-Mar-2005, 09:41</B><BR><BR><BR>"
                          "<BR><B>08-Mar-2005, 09:41</B><BR>Sunny<BR><BR>");
}

void tst_Journal::html()
{
    QFETCH(QStringList, notes);
    QFETCH(QString, html);
    journal->loadJournal(1);
    for (const QString &note : notes) {
        journal->newEntry();
        // An empty note leaves the entry as newEntry() made it, without a change being reported.
        if (!note.isEmpty())
            journal->textDidChange(note);
    }
    // Pending text is saved first; the place's file is read afresh.
    QCOMPARE(journal->generateHTMLForLocation(1), html);
    // A journal without entries says so on its page.
    QCOMPARE(journal->generateHTMLForLocation(0), QStringLiteral("No journal entries yet"));
}

// An unreadable file is renamed, logged, and an empty journal used; the new journal's save
// leaves the kept file as it was.
void tst_Journal::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    QTest::newRow("not XML") << QByteArray("\x00\x01garbage", 9);
    // The first 200 bytes end inside the first entry, with its dictionary and the array still
    // open.
    QTest::newRow("cut short") << journalXml({QStringLiteral("07-Mar-2005, 14:30")}).left(200);
    // This one is a well-formed property list. It is refused because the root has to be an array
    // of entries.
    QTest::newRow("a dictionary at the root")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                      "<dict><key>journalTime</key><string>x</string></dict>\n</plist>\n");
    QTest::newRow("empty file") << QByteArray();
}

void tst_Journal::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    const QString path = Journal::journalPath(0);
    QVERIFY(writeFile(path, bytes));
    const qsizetype start = LogManager::sharedInstance()->logText().size();

    journal->loadJournal(0);
    QCOMPARE(journal->numberOfEntries(), 0);
    const QString kept = path + QStringLiteral(".corrupt-20050308-094130");
    QCOMPARE(readFile(kept), bytes);
    // Needed for the empty file, where the comparison above would also pass with no kept file at
    // all.
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY2(logSince(start).contains(kept), qPrintable(logSince(start)));

    // The save goes to the original path, which is free again now that the old file has been
    // renamed.
    journal->textDidChange(QStringLiteral("A fresh start"));
    journal->saveJournal();
    QCOMPARE(readWithPlistlib(path).array().size(), 1);
    QCOMPARE(readFile(kept), bytes);
}

void tst_Journal::fileReadByPlistlib()
{
    journal->loadJournal(0);
    // The line break and the characters outside ASCII check the escaping and the UTF-8 encoding of
    // the file.
    journal->textDidChange(QStringLiteral("Gale from the west\n\u00e9t\u00e9 \u2014 40 km/h"));
    profile->clock()->advance(3600);
    journal->newEntry();
    journal->textDidChange(QStringLiteral("Calm"));
    // The back-dated entry is now current, so the next text belongs to it and "Calm" stays as
    // typed. It sorts last, although it was made last.
    QVERIFY(journal->retroDate(QStringLiteral("01-Mar-2005, 07:05")));
    journal->textDidChange(QStringLiteral("Before all"));
    // Nothing has been saved so far; quitting has to write all three entries.
    journal->doQuit();

    const QString path = Journal::journalPath(0);
    const QJsonDocument read = readWithPlistlib(path);
    const QJsonDocument expected = QJsonDocument::fromJson(
        QStringLiteral(
            "[{\"journalEntry\": \"Calm\", \"journalTime\": \"08-Mar-2005, 10:41\"},"
            " {\"journalEntry\": \"Gale from the west\\n\u00e9t\u00e9 \u2014 40 km/h\","
            " \"journalTime\": \"08-Mar-2005, 09:41\"},"
            " {\"journalEntry\": \"Before all\", \"journalTime\": \"01-Mar-2005, 07:05\"}]")
            .toUtf8());
    // JSON objects compare equal whatever the order of their keys, so the key order is checked on
    // the raw XML below.
    QCOMPARE(read, expected);
    // Keys in ascending order, as the platform writes them.
    const QByteArray xml = readFile(path);
    QVERIFY(xml.indexOf("journalEntry") < xml.indexOf("journalTime"));
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

QTEST_GUILESS_MAIN(tst_Journal)
#include "tst_Journal.moc"
