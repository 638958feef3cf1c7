#include "TestProfile.h"
#include "base/LogManager.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

class tst_LogManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryFormat();
    void bootWindowTakesTheFirstTwentyEntries();
    void trimsTheOldestCharacters();
    void filteredVariants_data();
    void filteredVariants();
};

void tst_LogManager::entryFormat()
{
    TestProfile profile(QDateTime(QDate(2026, 12, 17), QTime(14, 5, 9)));
    LogManager *log = LogManager::sharedInstance();
    log->do_log_entry(QStringLiteral("Loading decoders..."));
    log->do_log_entry(QString());
    QCOMPARE(log->logText(),
             QStringLiteral("\n14:05:09 17-Dec-26:  Loading decoders...\n14:05:09 17-Dec-26:  "));
}

void tst_LogManager::bootWindowTakesTheFirstTwentyEntries()
{
    TestProfile profile;
    LogManager *log = LogManager::sharedInstance();
    log->init();
    QSignalSpy boot(log, &LogManager::bootProgress);
    for (int i = 1; i <= 21; ++i)
        log->do_log_entry(QStringLiteral("entry %1").arg(i));
    QCOMPARE(boot.size(), 20);
    QCOMPARE(boot.last().at(0).toInt(), 20);
    QCOMPARE(log->bootText(), QStringLiteral("entry 20"));
    QCOMPARE(log->bootProgressCount(), 20);

    // A new run counts again.
    log->init();
    log->do_log_entry(QStringLiteral("again"));
    QCOMPARE(boot.size(), 21);
    QCOMPARE(boot.last().at(0).toInt(), 1);
}

void tst_LogManager::trimsTheOldestCharacters()
{
    TestProfile profile;
    LogManager *log = LogManager::sharedInstance();
    QSignalSpy trimmed(log, &LogManager::headTrimmed);
    const QString chunk(978, u'x');   // 1000 characters with its 22-character stamp
    for (int i = 0; i < 100; ++i)
        log->do_log_entry(chunk);
    QCOMPARE(log->logText().size(), 100000);
    QCOMPARE(trimmed.size(), 0);

    log->do_log_entry(QStringLiteral("newest entry"));
    QCOMPARE(trimmed.size(), 1);
    QCOMPARE(trimmed.first().at(0).toLongLong(), 20000);
    QCOMPARE(log->logText().size(), 100000 + 22 + 12 - 20000);
    QVERIFY(log->logText().endsWith(QLatin1String("newest entry")));
}

void tst_LogManager::filteredVariants_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("sms");
    QTest::newRow("SMS on") << "SMSLog" << true << true;
    QTest::newRow("SMS off") << "SMSLog" << false << true;
    QTest::newRow("web on") << "FTPLog" << true << false;
    QTest::newRow("web off") << "FTPLog" << false << false;
}

void tst_LogManager::filteredVariants()
{
    QFETCH(QString, key);
    QFETCH(bool, enabled);
    QFETCH(bool, sms);
    TestProfile profile;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    SettingsStore::sharedInstance()->setObject(enabled ? 1 : 0, key);
    LogManager *log = LogManager::sharedInstance();
    if (sms)
        log->doLogEntrySMS(QStringLiteral("ATDT"));
    else
        log->do_log_entry_web(QStringLiteral("Uploading"));
    QCOMPARE(log->logText().isEmpty(), !enabled);
}

QTEST_GUILESS_MAIN(tst_LogManager)
#include "tst_LogManager.moc"
