/*
 * Runs the whole controller through fetch cycles in which a decoder script prints prepared
 * readings, and checks which alerts come out. init builds the profile, decoder folder and
 * recording host; each test then writes its settings, starts the controller and waits on
 * cycleFinished while the manual clock is moved. Texts are seen through AlertWiring's signal,
 * opened documents through a fake workspace, and mails through the log.
 */
#include "ControllerStartUp.h"
#include "DecoderFolder.h"
#include "FakeWorkspace.h"
#include "ManualClock.h"
#include "RecordingUiHost.h"
#include "TestProfile.h"
#include "alerts/AlertRule.h"
#include "alerts/OstrelRulesController.h"
#include "alerts/RulesFile.h"
#include "base/LogManager.h"
#include "core/AlertWiring.h"
#include "core/NivoController.h"
#include "core/WeatherFetchCycle.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Only temperature and conditions vary between frames; the other readings are fixed, so a change
// in the alerts comes from these two. Both texts go into one arg call, so a percent sign in the
// first is not taken as a place marker for the second.
QString frame(const char *temperature, const char *conditions)
{
    return QStringLiteral("OBS.temperature: %1\nOBS.dewpoint: -1\nOBS.pressure: 1012\n"
                          "OBS.windspeed: 10\nOBS.winddirection: 90\n"
                          "OBS.currentconditions: \"%2\"")
        .arg(QLatin1String(temperature), QLatin1String(conditions));
}

void set(const char *key, const QVariant &value)
{
    SettingsStore::sharedInstance()->setObject(value, QString::fromLatin1(key));
}
}   // namespace

// Whole cycles against a real decoder script: each stored reading reaches the place's alerts,
// which mail, text and open through the program's own channels.
class tst_AlertsFromReadings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void storedReadingsRaiseTheAlerts();
    void headlessRunLogsTheDocumentInsteadOfOpeningIt();

private:
    // count is the total the spy has seen since it was made, not the number of further cycles: the
    // first test asks the same spy for 1, 2 and 3.
    bool waitForCycles(int count, QSignalSpy &spy)
    {
        return waitForSignals(spy, count, profile->clock());
    }

    // The controller holds a bare pointer to ui, so ui has to outlive it. Declared last,
    // controller is also destroyed first if cleanup has not emptied the members.
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<DecoderFolder> folder;
    std::unique_ptr<RecordingUiHost> ui;
    std::unique_ptr<NivoController> controller;
};

void tst_AlertsFromReadings::init()
{
    // The profile comes first, as the shared settings written below have to belong to this test.
    profile = std::make_unique<TestProfile>(QDateTime(QDate(2026, 3, 10), QTime(12, 1)));
    folder = std::make_unique<DecoderFolder>();
    prepareDecoderRun(*folder);
    ui = std::make_unique<RecordingUiHost>();
    set("Location1decoderName", "Full");
    set("Location1_URL", "L1");
    set("Location2InUse", "NO");
    set("Location3InUse", "NO");
}

void tst_AlertsFromReadings::cleanup()
{
    // Taken down in the reverse order of init: the controller before the host it points to, and
    // the profile last.
    controller.reset();
    ui.reset();
    folder.reset();
    profile.reset();
}

void tst_AlertsFromReadings::storedReadingsRaiseTheAlerts()
{
    FakeWorkspace *workspace = FakeWorkspace::install();
    set("Email1", "one@example.org");
    set("iceAlertSMS", "YES");
    set("rainAlertSMS", "YES");
    set("rainAlertLaunch", "YES");
    set("rainAlertLaunchPath", "/home/me/umbrella");
    set("SMSTelNumber", "07700 900123");
    AlertRule cold;
    cold.ruleName = QStringLiteral("Cold");
    cold.conditions[0] = {1, 5, QStringLiteral("3")};   // temperature below 3
    cold.emailCheckBox = true;
    cold.emailTextView = QStringLiteral("T$ at L$");
    // The rule has to be on disk before the controller starts.
    QVERIFY(RulesFile::write(OstrelRulesController::defaultRulesFilePath(), {cold.toRecord()}));

    // At 6.0 degrees the rule "below 3" does not hold, so the single text of the first cycle is
    // the rain alert.
    folder->addDecoder(QStringLiteral("full.py"), QStringLiteral("Full"),
                       frame("6.0", "Light Rain"));
    controller = std::make_unique<NivoController>(ui.get());
    // Set up before the start, so that no text sent during it is missed.
    QSignalSpy texts(controller->alertWiring(), &AlertWiring::smsRequested);
    QVERIFY(runStartUp(controller.get()));
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);

    QVERIFY(waitForCycles(1, cycles));
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().at(0).toString().contains(
                 QLatin1String("Rain alert for GLASGOW, United Kingdom triggered! Current "
                               "conditions: Light Rain.")),
             qPrintable(texts.first().at(0).toString()));
    QCOMPARE(workspace->opened, QStringList{QStringLiteral("/home/me/umbrella")});

    // Writing the same script name again changes what the decoder prints in the next cycle. 3.0 is
    // not below 3, so the Cold rule does not hold yet.
    folder->addDecoder(QStringLiteral("full.py"), QStringLiteral("Full"), frame("3.0", "Overcast"));
    // Brings the clock forward by 897.5 seconds; the wait that follows is given the same clock.
    profile->clock()->advance(900 - 2.5);
    QVERIFY(waitForCycles(2, cycles));
    QCOMPARE(texts.size(), 1);   // the crossing is announced on the next reading

    folder->addDecoder(QStringLiteral("full.py"), QStringLiteral("Full"), frame("2.5", "Fog"));
    profile->clock()->advance(900 - 2.5);
    QVERIFY(waitForCycles(3, cycles));
    // Index 0 is the newest reading. 2.5 has an exact float value, so the plain comparison holds.
    QCOMPARE(controller->get_Nivodatamanager(0)->getSampleByIndex(0).temperature_C, 2.5f);
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.last().at(0).toString().contains(QLatin1String(
                 "Ice Warning for GLASGOW, United Kingdom triggered! Current conditions: Fog.")),
             qPrintable(texts.last().at(0).toString()));
    const QString log = LogManager::sharedInstance()->logText();
    // No mail transport is set up in a test profile: the refusals show the mails were made.
    QVERIFY(log.contains(
        QLatin1String("***Email: Couldn't send Ice Warning to one@example.org***. Mail failure.")));
    QVERIFY(log.contains(QLatin1String("Sending ***Ice Warning*** SMS to 07700 900123.")));
    // Counted rather than just looked for: the three cycles together may make one such mail, not
    // one for each reading.
    QCOMPARE(log.count(QLatin1String(
                 "***Email: Couldn't send Custom Alert 'Cold' to one@example.org***")),
             1);
}

void tst_AlertsFromReadings::headlessRunLogsTheDocumentInsteadOfOpeningIt()
{
    // The file really exists, so a missing document cannot be the reason that it stays unopened.
    // This test installs no fake workspace, unlike the one above.
    const QString document = profile->filePath(QStringLiteral("umbrella notes.txt"));
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Take it.\n") > 0);
    file.close();
    set("rainAlertLaunch", "YES");
    set("rainAlertLaunchPath", document);
    folder->addDecoder(QStringLiteral("full.py"), QStringLiteral("Full"),
                       frame("9.0", "Rain Showers"));
    controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    QVERIFY2(LogManager::sharedInstance()->logText().contains(
                 QStringLiteral("No desktop to open %1 on; it was not opened.").arg(document)),
             qPrintable(LogManager::sharedInstance()->logText().right(800)));
}

QTEST_GUILESS_MAIN(tst_AlertsFromReadings)
#include "tst_AlertsFromReadings.moc"
