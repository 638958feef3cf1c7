/*
 * Drives NivoAlerts as a whole: settings and a rules file are put in place first, init() then
 * builds the alerts of the three places, and checkReading() passes a reading to the place's ice,
 * rain, sky and custom alerts in that order. The tests judge the outcome by the recorded mails and
 * by the counters that the alerts expose.
 */
#include "RecordingChannels.h"
#include "TestProfile.h"
#include "alerts/AlertRule.h"
#include "alerts/NivoAlerts.h"
#include "alerts/RulesFile.h"
#include "alerts/customAlert.h"
#include "alerts/iceAlert.h"
#include "settings/SettingsStore.h"

#include <QTest>
#include <memory>

namespace {
// Converts the plain literal key and gives the store the value before the key.
void set(const char *key, const QVariant &value)
{
    SettingsStore::sharedInstance()->setObject(value, QString::fromLatin1(key));
}
}   // namespace

// The alerts of a place as the fetch cycle meets them: one call per stored reading.
class tst_NivoAlerts final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void alertsLookInOrder();
    void unmeasuredTemperatureIsNotAReading();
    void rulesOfTheFileReachEveryPlace();

private:
    std::unique_ptr<TestProfile> profile;
    RecordingChannels channels;
    TestAlertHost host;
};

void tst_NivoAlerts::init()
{
    profile = std::make_unique<TestProfile>();
    TestProfile::registerDefaults();
    channels = RecordingChannels();
    host = TestAlertHost();
    set("Email1", "one@example.org");
    set("rainAlertEmail", "YES");
    set("skyAlertEmail", "YES");
    set("skyAlertTriggerMenu", 1);   // partly cloudy counts
}

void tst_NivoAlerts::cleanup()
{
    profile.reset();
}

void tst_NivoAlerts::alertsLookInOrder()
{
    AlertRule rule;
    rule.ruleName = QStringLiteral("Showers");
    rule.conditions[0] = {0, 0, QStringLiteral("showers")};
    rule.emailCheckBox = true;
    // The file has to exist before alerts.init(), which loads the rules from it.
    QVERIFY(RulesFile::write(OstrelRulesController::defaultRulesFilePath(), {rule.toRecord()}));
    NivoAlerts alerts(channels, host);
    alerts.init();
    // Two dry, falling readings give the ice alert a past to compare with. What they may send is
    // dropped by take(), so the comparison below sees the third reading alone.
    alerts.checkReading(0, true, 6.0f, QStringLiteral("Overcast"));
    alerts.checkReading(0, true, 3.0f, QStringLiteral("Overcast"));
    channels.take();
    // One reading that every alert answers: ice, rain, clear sky, then the rules.
    alerts.checkReading(0, true, 2.5f, QStringLiteral("Partly Cloudy, rain showers"));
    QCOMPARE(channels.take(), (QStringList{"mail Nivo ***Ice Warning*** -> one@example.org",
                                           "mail Nivo ***RAIN ALERT*** -> one@example.org",
                                           "mail Nivo ***CLEAR SKY ALERT*** -> one@example.org",
                                           "mail ***Nivo 'Showers' ALERT*** -> one@example.org"}));
}

void tst_NivoAlerts::unmeasuredTemperatureIsNotAReading()
{
    NivoAlerts alerts(channels, host);
    alerts.init();
    alerts.checkReading(0, true, 6.0f, QStringLiteral("Overcast"));
    // The second argument says whether the temperature was measured. The value repeats 6.0, so
    // oldTemperature() can't tell whether it was used; noIceTimer() can, because it stays at the 1
    // left by the first reading.
    alerts.checkReading(0, false, 6.0f, QStringLiteral("Overcast"));   // the last known
    QCOMPARE(alerts.getIceAlert(0)->oldTemperature(), 6.0f);
    QCOMPARE(alerts.getIceAlert(0)->noIceTimer(), 1);
    alerts.checkReading(3, true, -20.0f, QStringLiteral("Rain"));   // no such place
    // Places run from 0 to 2. For index 3 the lookup gives null and the reading is dropped, though
    // its frost and rain would be worth an alert elsewhere.
    QCOMPARE(alerts.getIceAlert(3), nullptr);
    QVERIFY(channels.take().isEmpty());
}

void tst_NivoAlerts::rulesOfTheFileReachEveryPlace()
{
    AlertRule rule;
    rule.conditions[0] = {0, 0, QStringLiteral("rain")};
    QVERIFY(RulesFile::write(OstrelRulesController::defaultRulesFilePath(),
                             {rule.toRecord(), rule.toRecord()}));
    NivoAlerts alerts(channels, host);
    alerts.init();
    // Two rules in the file give two counters at 8 for each place, so all the rules can fire on
    // their first true reading.
    for (int index = 0; index < 3; ++index)
        QCOMPARE(alerts.getCustomAlert(index)->counters(), (QList<int>{8, 8}));
    // Removing a rule and saving must reach the alerts without help from the test: NivoAlerts
    // itself passes the new count on, and one counter remains per place.
    alerts.getRulesController()->removeRule(0);
    QVERIFY(alerts.getRulesController()->saveRulesArray());
    for (int index = 0; index < 3; ++index)
        QCOMPARE(alerts.getCustomAlert(index)->counters(), QList<int>{8});
}

QTEST_GUILESS_MAIN(tst_NivoAlerts)
#include "tst_NivoAlerts.moc"
