/*
 * Starts a whole controller on a manual clock with a scripted decoder and follows its effects into
 * the record mail, the statistics text and the journal file. init() prepares the profile, the
 * settings and the decoder, but each test creates the controller itself, so that it can put data
 * on disk first. Signal spies count finished cycles and statistics updates, and the clock is
 * handed to the waiting helper. StatsManager and Journal are reached through their shared
 * instances, the same ones the running program uses.
 */
#include "ControllerStartUp.h"
#include "DataStoreTestProfile.h"
#include "DecoderFolder.h"
#include "ManualClock.h"
#include "RecordingUiHost.h"
#include "TestProfile.h"
#include "core/NivoController.h"
#include "core/WeatherFetchCycle.h"
#include "datastore/MonthDictionary.h"
#include "datastore/NivoDataManager.h"
#include "reports/Journal.h"
#include "reports/StatsManager.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {
// Builds one stored sample around a temperature: the dew point lies 5 degrees below it and the
// wind chill equals it, so 30 gives 25 and 30.
QVariantMap measured(double temperature)
{
    QVariantMap sample = MonthDictionary::newSampleDict();
    sample.insert(QStringLiteral("validation"), qint64(4));
    sample.insert(QStringLiteral("temperature_C"), temperature);
    sample.insert(QStringLiteral("dewpoint_C"), temperature - 5);
    sample.insert(QStringLiteral("wind_chill_C"), temperature);
    sample.insert(QStringLiteral("pressure_mB"), 1010.0);
    sample.insert(QStringLiteral("windspeed_kph"), 20.0);
    return sample;
}
}   // namespace

// The statistics and the journal inside the running program: the fetch cycle compares a full
// reading with the records before storing it, the statistics follow each reading, and the
// quit lets the journal save.
class tst_ReportsInTheProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newRecordFromTheCycleMailsOnce();
    void quitSavesTheJournal();

private:
    // The count is the spy's total since it was created, not the number of further cycles; the
    // second wait in a test therefore asks for 2.
    bool waitForCycles(int count, QSignalSpy &spy)
    {
        return waitForSignals(spy, count, profile->clock());
    }

    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<DecoderFolder> folder;
    std::unique_ptr<RecordingUiHost> ui;
    std::unique_ptr<NivoController> controller;
};

void tst_ReportsInTheProgram::init()
{
    profile = std::make_unique<TestProfile>(QDateTime(QDate(2026, 3, 10), QTime(12, 1)));
    folder = std::make_unique<DecoderFolder>();
    prepareDecoderRun(*folder);
    ui = std::make_unique<RecordingUiHost>();
    SettingsStore *settings = SettingsStore::sharedInstance();
    // With places 2 and 3 off and the second and third decoder names empty, the "Warm" script is
    // the one source of readings.
    settings->setObject(QStringLiteral("NO"), QStringLiteral("Location2InUse"));
    settings->setObject(QStringLiteral("NO"), QStringLiteral("Location3InUse"));
    settings->setObject(QStringLiteral("Warm"), QStringLiteral("Location1decoderName"));
    settings->setObject(QString(), QStringLiteral("Location1decoderName2"));
    settings->setObject(QString(), QStringLiteral("Location1decoderName3"));
    settings->setObject(QStringLiteral("me@example.invalid"), QStringLiteral("Email1"));
    settings->setObject(QStringLiteral("YES"), QStringLiteral("sendRecordEmail"));
    // The second argument must match the decoder name set above for place 1. Its 31.5 degrees is
    // chosen to beat the 30 degree peak that the record test writes.
    folder->addDecoder(QStringLiteral("warm.py"), QStringLiteral("Warm"),
                       QStringLiteral("OBS.temperature: 31.5\nOBS.dewpoint: 12\n"
                                      "OBS.pressure: 1010\nOBS.windspeed: 10\n"
                                      "OBS.winddirection: 90"));
}

void tst_ReportsInTheProgram::cleanup()
{
    // Reverse order of creation: the controller holds a plain pointer to the UI host and so has to
    // go before it.
    controller.reset();
    ui.reset();
    folder.reset();
    profile.reset();
}

void tst_ReportsInTheProgram::newRecordFromTheCycleMailsOnce()
{
    // Eight days of 20 degrees with one of 30, up to the quarter hour before now.
    QMap<int, QVariantMap> samples;
    // With 96 quarter hours a day, slot 96 is 2 March 00:00 and the last one, 911, is 10 March
    // 11:45. The peak at slot 400 falls on 5 March at 04:00, as 400 = 4 * 96 + 16.
    for (int slot = 96; slot < 9 * 96 + 48; ++slot)
        samples.insert(slot, measured(slot == 400 ? 30 : 20));
    // The month must be on disk before the controller starts, because the first reading is
    // compared with these records.
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2026, 3, samples));

    controller = std::make_unique<NivoController>(ui.get());
    QStringList mails;
    StatsManager *stats = StatsManager::sharedInstance();
    // Takes the place of real mail delivery and must be set before start-up, or the first cycle's
    // mail would miss it. It keeps the recipient and the first line of the body, and returns true
    // to report success.
    stats->setDelivery([&mails](const QString &body, const QString &, const QString &to) {
        mails << to + QStringLiteral(": ") + body.section(u'\n', 0, 0);
        return true;
    });
    QSignalSpy statistics(stats, &StatsManager::statsChanged);
    QVERIFY(runStartUp(controller.get()));
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    // Index 0 is the current quarter hour, which the cycle has just filled.
    QCOMPARE(controller->get_Nivodatamanager(0)->getSampleByIndex(0).temperature_C, 31.5f);
    QVERIFY2(mails.size() == 1, qPrintable(mails.join(u'\n')));
    QVERIFY2(mails.first().startsWith(QStringLiteral("me@example.invalid: New high temperature "
                                                     "record at GLASGOW")),
             qPrintable(mails.first()));
    // The first line of the mail also names the old record of 30.0.
    QVERIFY2(mails.first().contains(QStringLiteral("30.0 \u00b0C")), qPrintable(mails.first()));
    QCOMPARE(statistics.size(), 1);
    QVERIFY(stats->statsText().toPlainText().contains(
        QStringLiteral("Highest recorded temperature: 31.5 \u00b0C on 10-Mar-2026 at 12:00")));

    // The same temperature again is no new record.
    controller->update_weather();
    QVERIFY(waitForCycles(2, cycles));
    QCOMPARE(mails.size(), 1);
    // The statistics are worked out again after the second reading even though no record fell.
    QCOMPARE(statistics.size(), 2);
}

void tst_ReportsInTheProgram::quitSavesTheJournal()
{
    controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
    Journal *journal = Journal::sharedInstance();
    // Place 0's journal is loaded first, so the typed text belongs to it.
    journal->loadJournal(0);
    journal->textDidChange(QStringLiteral("Typed just before the quit"));
    // Without this check, a save made while typing would pass for the one made by the quit.
    QVERIFY(!QFileInfo::exists(Journal::journalPath(0)));
    controller->NivoQuit();
    QVERIFY(!journal->isDirty());
    QFile file(Journal::journalPath(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Typed just before the quit"));
}

QTEST_GUILESS_MAIN(tst_ReportsInTheProgram)
#include "tst_ReportsInTheProgram.moc"
