/*
 * Checks that logSMSEntry and logWebEntry write to the log when their switch, SMSLog or FTPLog, is
 * on and stay silent when it is off.
 */
#include "TestProfile.h"
#include "base/LogManager.h"
#include "settings/SettingsStore.h"
#include "settings/SwitchedLog.h"

#include <QTest>

class tst_SwitchedLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filteredVariants_data();
    void filteredVariants();
};

void tst_SwitchedLog::filteredVariants_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("sms");
    QTest::newRow("SMS on") << "SMSLog" << true << true;
    QTest::newRow("SMS off") << "SMSLog" << false << true;
    QTest::newRow("web on") << "FTPLog" << true << false;
    QTest::newRow("web off") << "FTPLog" << false << false;
}

void tst_SwitchedLog::filteredVariants()
{
    QFETCH(QString, key);
    QFETCH(bool, enabled);
    QFETCH(bool, sms);
    TestProfile profile;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    SettingsStore::sharedInstance()->setObject(enabled ? 1 : 0, key);
    LogManager *log = LogManager::sharedInstance();
    if (sms)
        logSMSEntry(QStringLiteral("ATDT"));
    else
        logWebEntry(QStringLiteral("Uploading"));
    // The log has to be empty in the rows with the switch off, so nothing before this point,
    // registering the defaults included, may write an entry of its own.
    QCOMPARE(log->logText().isEmpty(), !enabled);
}

QTEST_GUILESS_MAIN(tst_SwitchedLog)
#include "tst_SwitchedLog.moc"
