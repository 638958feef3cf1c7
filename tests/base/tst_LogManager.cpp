/*
 * Checks the shared log: the stamp before an entry, the boot counter, the trimming of old text,
 * the cut of long entries and the entries a worker thread holds back. A test first builds a
 * TestProfile, then takes LogManager::sharedInstance() and reads the result from logText(),
 * bootText() or a signal spy. Several tests compare the whole text or its exact size, so they need
 * a log that is empty once the profile stands. The default locale is shared state too:
 * initTestCase() sets it, and the lengths counted in the tests depend on it.
 */
#include "TestProfile.h"
#include "base/LogManager.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <thread>

class tst_LogManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void entryFormat_data();
    void entryFormat();
    void bootWindowTakesTheFirstTwentyEntries();
    void trimsTheOldestCharacters();
    void longEntriesAreCut_data();
    void longEntriesAreCut();
    void entriesOfAThreadWaitForTheirReplay();
};

// The counts below take a British stamp: "\n14:05:09 17/12/2026:  ", 23 characters.
constexpr int stampLength = 23;

// Runs before the tests and their data functions, so the stamps have the British form that
// stampLength counts.
void tst_LogManager::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// The stamp as the person's locale writes the time and the date, the year in full.
void tst_LogManager::entryFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << QStringLiteral("\n14:05:09 17/12/2026:  ");
    QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates)
                              << QStringLiteral("\n2:05:09 PM 12/17/2026:  ");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("\n14:05:09 17.12.2026:  ");
}

void tst_LogManager::entryFormat()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, stamp);
    QLocale::setDefault(locale);
    // The profile's time is the one spelled out in the stamps of the table, 14:05:09 on 17
    // December 2026.
    TestProfile profile(QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)));
    LogManager *log = LogManager::sharedInstance();
    log->do_log_entry(QStringLiteral("Loading decoders..."));
    // A null string still makes an entry: the expected text ends with a second stamp and nothing
    // after it.
    log->do_log_entry(QString());
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave a
    // foreign locale to the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(log->logText(), stamp + QStringLiteral("Loading decoders...") + stamp);
}

void tst_LogManager::bootWindowTakesTheFirstTwentyEntries()
{
    TestProfile profile;
    LogManager *log = LogManager::sharedInstance();
    log->init();
    QSignalSpy boot(log, &LogManager::bootProgress);
    // One entry more than the boot window takes. The 21st emits no bootProgress, and bootText()
    // stays at "entry 20".
    for (int i = 1; i <= 21; ++i)
        log->do_log_entry(QStringLiteral("entry %1").arg(i));
    QCOMPARE(boot.size(), 20);
    QCOMPARE(boot.last().at(0).toInt(), 20);
    QCOMPARE(log->bootText(), QStringLiteral("entry 20"));
    QCOMPARE(log->bootProgressCount(), 20);

    // A new run counts again.
    log->init();
    log->do_log_entry(QStringLiteral("again"));
    // The spy was not cleared, so this is the 20 signals of the first run plus one. The number it
    // carries starts again at 1.
    QCOMPARE(boot.size(), 21);
    QCOMPARE(boot.last().at(0).toInt(), 1);
}

void tst_LogManager::trimsTheOldestCharacters()
{
    TestProfile profile;
    LogManager *log = LogManager::sharedInstance();
    QSignalSpy trimmed(log, &LogManager::headTrimmed);
    // 477 letters and a 23-character stamp make 500, so 200 entries fill the log to exactly
    // 100000. That size is still allowed and trims nothing.
    const QString chunk(500 - stampLength, u'x');   // 500 characters with its stamp
    for (int i = 0; i < 200; ++i)
        log->do_log_entry(chunk);
    QCOMPARE(log->logText().size(), 100000);
    QCOMPARE(trimmed.size(), 0);

    log->do_log_entry(QStringLiteral("newest entry"));
    QCOMPARE(trimmed.size(), 1);
    // The signal carries the number of characters taken from the head. The new entry adds 23 + 12
    // and brings the log to 100035; 20000 go, and 80035 stay.
    QCOMPARE(trimmed.first().at(0).toLongLong(), 20000);
    QCOMPARE(log->logText().size(), 100000 + stampLength + 12 - 20000);
    QVERIFY(log->logText().endsWith(QLatin1String("newest entry")));
}

// An entry made from outside text (a decoder's output or name) cannot flood the log.
void tst_LogManager::longEntriesAreCut_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("logged");
    const QString limit(LogManager::entryLimit, u'x');
    const QString ellipsis(QChar(0x2026));
    const QString rain = QStringLiteral("\U0001F327");   // two UTF-16 units
    QTest::newRow("at the limit") << limit << limit;
    // The ellipsis counts towards the limit: entryLimit - 1 letters and one ellipsis make
    // entryLimit characters again.
    QTest::newRow("one over") << limit + u'y' << limit.first(LogManager::entryLimit - 1) + ellipsis;
    // Keeping entryLimit - 1 units would split the surrogate pair and leave half a character. The
    // whole pair goes, so the result is one unit shorter than the limit.
    QTest::newRow("pair across the cut")
        << limit.first(LogManager::entryLimit - 2) + rain + QStringLiteral("yy")
        << limit.first(LogManager::entryLimit - 2) + ellipsis;
    // "Conditions: " has 12 characters, so 12 + (entryLimit - 13) + 1 for the ellipsis gives
    // entryLimit.
    QTest::newRow("900 KB of conditions")
        << QStringLiteral("Conditions: ") + QString(900 * 1024, u'z')
        << QStringLiteral("Conditions: ") + QString(LogManager::entryLimit - 13, u'z') + ellipsis;
}

void tst_LogManager::longEntriesAreCut()
{
    QFETCH(QString, entry);
    QFETCH(QString, logged);
    TestProfile profile;
    LogManager *log = LogManager::sharedInstance();
    QSignalSpy appended(log, &LogManager::entryAppended);
    log->do_log_entry(entry);
    QCOMPARE(appended.size(), 1);
    // Argument 1 is the entry as logged, already cut and without its stamp.
    QCOMPARE(appended.first().at(1).toString(), logged);
    QVERIFY(log->logText().endsWith(logged));
    QCOMPARE(log->logText().size(), stampLength + logged.size());
}

QTEST_GUILESS_MAIN(tst_LogManager)
#include "tst_LogManager.moc"

void tst_LogManager::entriesOfAThreadWaitForTheirReplay()
{
    // With one set time all stamps are equal, so the order of the entries in the text is what the
    // test can tell apart.
    TestProfile profile(QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)));
    LogManager *log = LogManager::sharedInstance();
    log->do_log_entry(QStringLiteral("first"));
    LogManager::Deferred deferred;
    std::thread worker([&deferred] {
        // While the scope lives, what this thread logs goes into deferred and not into the log.
        // The lambda holds deferred by reference, so deferred must outlive the thread.
        const LogManager::Deferred::Scope scope(&deferred);
        logEntry(QStringLiteral("from the worker"));
        logDetail(QStringLiteral("a detail of the worker"));
    });
    // Joined before the replay, so the worker has finished writing to deferred when this thread
    // reads it.
    worker.join();
    log->do_log_entry(QStringLiteral("second"));
    const QString before = log->logText();
    QVERIFY(!before.contains(QLatin1String("worker")));
    // The held entries are appended now, in the order they were made, and so land after "second"
    // although the worker ran before it.
    deferred.replay();
    QCOMPARE(log->logText(), before + QStringLiteral("\n14:05:09 17/12/2026:  from the worker"
                                                     "\n14:05:09 17/12/2026:  a detail of the "
                                                     "worker"));
    // Replayed once: a second replay adds nothing, and this thread logs at once again.
    deferred.replay();
    log->do_log_entry(QStringLiteral("third"));
    QVERIFY(log->logText().endsWith(QLatin1String("worker\n14:05:09 17/12/2026:  third")));
}
