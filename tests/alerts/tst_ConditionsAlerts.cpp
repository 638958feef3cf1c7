/*
 * Feeds conditions texts to the rain and clear-sky alerts and checks which texts match, when an
 * alert fires, how its count of readings without a match moves and what it sends. Settings go into
 * the shared store first; then a test builds its alerts on the recording channels and the test
 * host. Firing is read from the recorded events: init() switches mail on and gives an address, so
 * an alert that fires leaves at least one event and an empty take() means silence. The exception
 * is channelsInOrder(), where rows may send nothing and the count tells instead.
 */
#include "ManualClock.h"
#include "RecordingChannels.h"
#include "TestProfile.h"
#include "alerts/AlertMail.h"
#include "alerts/clearSkyAlert.h"
#include "alerts/rainAlert.h"
#include "base/LogManager.h"
#include "base/NivoTime.h"
#include "settings/SettingsStore.h"

#include <QTest>
#include <memory>

namespace {
// Takes the key first, while setObject() takes the value first.
void set(const QString &key, const QVariant &value)
{
    SettingsStore::sharedInstance()->setObject(value, key);
}

// Each entry is KEY=VALUE, split at the first equals sign, so a value may contain more of them.
// "Email1=" stores an empty text. Values are stored as text, "YES" included.
void applySettings(const QStringList &pairs)
{
    for (const QString &pair : pairs)
        set(pair.section(u'=', 0, 0), pair.section(u'=', 1));
}
}   // namespace

// The rain and clear-sky alerts of one place, fed conditions texts as the fetch cycle would.
class tst_ConditionsAlerts final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after every row of a test, not just once per test
    // function.
    void init();
    void cleanup();
    void triggers_data();
    void triggers();
    void timeWindow_data();
    void timeWindow();
    void hysteresis_data();
    void hysteresis();
    void placeOutsideTheSetNeverCounts();
    void channelsInOrder_data();
    void channelsInOrder();

private:
    void setTime(int hour, int minute);

    // Exists from init() to cleanup(); setTime() needs it for its clock.
    std::unique_ptr<TestProfile> profile;
    RecordingChannels channels;
    TestAlertHost host;
};

// One test object serves all rows, so everything a row may have changed is put back here. The
// settings come last, on top of the new profile and its defaults.
void tst_ConditionsAlerts::init()
{
    profile = std::make_unique<TestProfile>(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    TestProfile::registerDefaults();
    // A fresh object drops the recorded events, mails and text messages together.
    channels = RecordingChannels();
    host = TestAlertHost();
    set(QStringLiteral("Location1"), QStringLiteral("Glasgow"));
    set(QStringLiteral("Email1"), QStringLiteral("one@example.org"));
    set(QStringLiteral("rainAlertEmail"), QStringLiteral("YES"));
    set(QStringLiteral("skyAlertEmail"), QStringLiteral("YES"));
}

// The alerts are locals of the test functions, so they are gone before the profile is.
void tst_ConditionsAlerts::cleanup()
{
    profile.reset();
}

// The date stays 1 June 2026 and the seconds are 30, which the expected texts below rely on:
// setTime(14, 5) shows up as 14:05:30.
void tst_ConditionsAlerts::setTime(int hour, int minute)
{
    profile->clock()->setNow(
        NivoTime::fromDateTime(QDateTime(QDate(2026, 6, 1), QTime(hour, minute, 30))));
}

// The menu numbers are those of the trigger setting, and their meaning differs between the two
// alerts. For rain a higher number accepts less; for clear sky, 1 accepts more than 0.
void tst_ConditionsAlerts::triggers_data()
{
    QTest::addColumn<bool>("rain");   // else the clear-sky alert
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<bool>("matches");
    QTest::newRow("rain 0: light rain") << true << 0 << "Light Rain" << true;
    QTest::newRow("rain 0: snow showers") << true << 0 << "Snow Showers" << true;
    // Upper or lower case makes no difference, as the lower-case "fair" row shows for the
    // clear-sky alert.
    QTest::newRow("rain 0: drizzle in capitals") << true << 0 << "DRIZZLE" << true;
    QTest::newRow("rain 0: overcast") << true << 0 << "Overcast" << false;
    // Menu 1 no longer takes snow showers but still takes drizzle.
    QTest::newRow("rain 1: showers") << true << 1 << "Snow Showers" << false;
    QTest::newRow("rain 1: drizzle") << true << 1 << "Drizzle" << true;
    // Menu 2 leaves out light rain and drizzle, yet plain rain showers still match.
    QTest::newRow("rain 2: light rain") << true << 2 << "Light Rain" << false;
    QTest::newRow("rain 2: heavy rain") << true << 2 << "Heavy Rain" << true;
    QTest::newRow("rain 2: thunderstorms and rain")
        << true << 2 << "Thunderstorms and Rain" << true;
    QTest::newRow("rain 2: rain showers") << true << 2 << "Rain Showers" << true;
    QTest::newRow("rain 2: drizzle") << true << 2 << "Drizzle" << false;
    // A number past the last choice matches nothing, even the strongest text; the sky row with
    // menu 2 checks the same.
    QTest::newRow("rain 3: nothing matches") << true << 3 << "Heavy Rain" << false;
    QTest::newRow("sky 0: partly cloudy") << false << 0 << "Partly Cloudy" << false;
    QTest::newRow("sky 1: partly cloudy") << false << 1 << "Partly Cloudy" << true;
    QTest::newRow("sky 0: mostly sunny") << false << 0 << "Mostly Sunny" << true;
    QTest::newRow("sky 1: mostly sunny") << false << 1 << "Mostly Sunny" << true;
    QTest::newRow("sky 0: fair") << false << 0 << "fair" << true;
    QTest::newRow("sky 0: fog") << false << 0 << "Fog" << false;
    QTest::newRow("sky 2: nothing matches") << false << 2 << "Clear" << false;
}

// Asks check_trigger() directly, without passing a reading through check_rain() or
// check_clear_sky(), so a row depends on the text and the menu number.
void tst_ConditionsAlerts::triggers()
{
    QFETCH(bool, rain);
    QFETCH(int, menu);
    QFETCH(QString, conditions);
    QFETCH(bool, matches);
    AlertMail mail(channels, host);
    set(rain ? QStringLiteral("rainAlertTriggerMenu") : QStringLiteral("skyAlertTriggerMenu"),
        menu);
    if (rain)
        QCOMPARE(rainAlert(0, channels, host, mail).check_trigger(conditions), matches);
    else
        QCOMPARE(clearSkyAlert(0, channels, host, mail).check_trigger(conditions), matches);
}

// Rows sit on both sides of each boundary. Day runs from 06:00 up to but not including 19:00;
// night is the rest and spans midnight. As setTime() adds 30 seconds, the 18:59 row really tests
// 18:59:30.
void tst_ConditionsAlerts::timeWindow_data()
{
    QTest::addColumn<int>("timeMenu");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<bool>("fires");
    QTest::newRow("day at 18:59") << 0 << 18 << 59 << true;
    QTest::newRow("day at 19:00") << 0 << 19 << 0 << false;
    QTest::newRow("day at 06:00") << 0 << 6 << 0 << true;
    QTest::newRow("day at 05:59") << 0 << 5 << 59 << false;
    QTest::newRow("night at 05:59") << 1 << 5 << 59 << true;
    QTest::newRow("night at 06:00") << 1 << 6 << 0 << false;
    QTest::newRow("night at 19:00") << 1 << 19 << 0 << true;
    QTest::newRow("night at 00:00") << 1 << 0 << 0 << true;
    QTest::newRow("any hour at 03:00") << 2 << 3 << 0 << true;
    QTest::newRow("menu 3: never") << 3 << 12 << 0 << false;
}

// A clear sky outside the window counts as a reading without a match: it adds to the count
// instead of starting it again.
void tst_ConditionsAlerts::timeWindow()
{
    QFETCH(int, timeMenu);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(bool, fires);
    set(QStringLiteral("skyAlertTriggerTimeMenu"), timeMenu);
    setTime(hour, minute);
    AlertMail mail(channels, host);
    clearSkyAlert alert(0, channels, host, mail);
    alert.check_clear_sky(QStringLiteral("Clear"));
    QCOMPARE(!channels.take().isEmpty(), fires);
    // A new alert starts with a count of 8. Firing sets it to 0, while a reading that does not
    // fire raises it to 9.
    QCOMPARE(alert.notInAlertCount(), fires ? 0 : 9);
}

// An alert fires on a match when at least eight readings without one came before it. A new alert
// starts as if those eight had already passed, so its first match fires.
void tst_ConditionsAlerts::hysteresis_data()
{
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<QList<int>>("firedAt");   // reading numbers from 1
    const QString rain = QStringLiteral("Light Rain");
    const QString dry = QStringLiteral("Overcast");
    QTest::newRow("the first match after start fires, the next seven do not")
        << QStringList(8, rain) << QList<int>{1};
    // Reading 1 fires and sets the count to 0, readings 2 to 9 bring it to 8, and reading 10 fires
    // again.
    QTest::newRow("eight readings without a match, then one")
        << (QStringList{rain} + QStringList(8, dry) + QStringList{rain}) << QList<int>{1, 10};
    // Here the count is only 7 when reading 9 matches.
    QTest::newRow("seven are not enough")
        << (QStringList{rain} + QStringList(7, dry) + QStringList{rain}) << QList<int>{1};
    // The match at reading 7 does not fire but still sets the count from 5 back to 0. Without that
    // the last match, reading 15, would find 5 + 7 = 12 and fire.
    QTest::newRow("every match starts the wait again")
        << (QStringList{rain} + QStringList(5, dry) + QStringList{rain} + QStringList(7, dry) +
            QStringList{rain})
        << QList<int>{1};
}

void tst_ConditionsAlerts::hysteresis()
{
    QFETCH(QStringList, readings);
    QFETCH(QList<int>, firedAt);
    AlertMail mail(channels, host);
    rainAlert alert(0, channels, host, mail);
    QList<int> fired;
    // take() empties the events after each reading, so a recorded event belongs to the reading
    // just fed.
    for (int n = 0; n < readings.size(); ++n) {
        alert.check_rain(readings.at(n));
        if (!channels.take().isEmpty())
            fired.append(n + 1);
    }
    QCOMPARE(fired, firedAt);
}

// Places are numbered from 0 in the constructors, so location 2 is index 1. The watched alert is
// the control: it gets the same texts and shows that they do count for a place in the set.
void tst_ConditionsAlerts::placeOutsideTheSetNeverCounts()
{
    set(QStringLiteral("rainAlertLocationMenu"), 1);   // location 2 only
    set(QStringLiteral("skyAlertLocationMenu"), 1);
    AlertMail mail(channels, host);
    rainAlert rain(0, channels, host, mail);
    clearSkyAlert sky(0, channels, host, mail);
    rainAlert watched(1, channels, host, mail);
    for (int n = 0; n < 3; ++n) {
        rain.check_rain(QStringLiteral("Overcast"));
        sky.check_clear_sky(QStringLiteral("Overcast"));
        watched.check_rain(QStringLiteral("Overcast"));
    }
    // Still the starting value after three readings, while the watched alert has gone from 8 to
    // 11.
    QCOMPARE(rain.notInAlertCount(), 8);
    QCOMPARE(sky.notInAlertCount(), 8);
    QCOMPARE(watched.notInAlertCount(), 11);
}

// Rows list just what differs from init(), which has already set the first address and switched
// mail on for both alerts. The expected events use the wording of RecordingChannels, and their
// order is part of the check.
void tst_ConditionsAlerts::channelsInOrder_data()
{
    QTest::addColumn<bool>("rain");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("rain: text message, both mails, item")
        << true
        << QStringList{"Email2=two@example.org", "rainAlertSMS=YES", "rainAlertLaunch=YES",
                       "rainAlertLaunchPath=/home/me/umbrella"}
        << QStringList{"sms", "mail Nivo ***RAIN ALERT*** -> one@example.org",
                       "mail Nivo ***RAIN ALERT*** -> two@example.org", "open /home/me/umbrella"};
    QTest::newRow("clear sky: text message, mail, item")
        << false
        << QStringList{"skyAlertSMS=YES", "skyAlertLaunch=YES", "skyAlertLaunchPath=/home/me/sun"}
        << QStringList{"sms", "mail Nivo ***CLEAR SKY ALERT*** -> one@example.org",
                       "open /home/me/sun"};
    // Clearing the address leaves the alert no way to send, but it must still count as fired.
    QTest::newRow("no address, text message and item off: fires with nothing sent")
        << true << QStringList{"Email1="} << QStringList{};
    // Opening is switched on here without a path having been set.
    QTest::newRow("an empty launch path opens nothing")
        << true << QStringList{"rainAlertEmail=NO", "rainAlertLaunch=YES"} << QStringList{};
}

// Both alerts are built for every row, but only the one under test gets a reading.
void tst_ConditionsAlerts::channelsInOrder()
{
    QFETCH(bool, rain);
    QFETCH(QStringList, settings);
    QFETCH(QStringList, expected);
    // Applied after init(), so a row can replace a setting made there, as the one that clears
    // Email1 does.
    applySettings(settings);
    set(QStringLiteral("SMSTelNumber"), QStringLiteral("07700 900123"));
    host.conditions[0] = rain ? QStringLiteral("Light Rain") : QStringLiteral("Clear");
    setTime(14, 5);
    AlertMail mail(channels, host);
    rainAlert rainWatch(0, channels, host, mail);
    clearSkyAlert skyWatch(0, channels, host, mail);
    if (rain)
        rainWatch.check_rain(host.conditions[0]);
    else
        skyWatch.check_clear_sky(host.conditions[0]);
    // take() empties the event list only; the full texts in channels.sms and channels.mails remain
    // for the checks below.
    QCOMPARE(channels.take(), expected);
    // Zero proves that the alert fired, even where nothing was sent: without a match the count
    // would be 9.
    QCOMPARE(rain ? rainWatch.notInAlertCount() : skyWatch.notInAlertCount(), 0);
    // The checks below read the first text message and the first mail, which must exist. The rows
    // that expect a text message expect a mail too.
    if (!expected.contains(QStringLiteral("sms")))
        return;
    const QString log = LogManager::sharedInstance()->logText();
    if (rain) {
        // The texts are compared in full, so spacing counts: the rain message has double spaces
        // around its title where the clear-sky one has single spaces.
        QCOMPARE(channels.sms.first(),
                 QStringLiteral("Alert from Nivo.  ***Rain Alert***  Rain alert for Glasgow "
                                "triggered! Current conditions: Light Rain. Posted at 14:05:30."));
        QVERIFY(log.contains(QStringLiteral("Sending Rain Alert SMS to 07700 900123.")));
        QVERIFY2(channels.mails.first().body.contains(QStringLiteral("Light Rain")),
                 qPrintable(channels.mails.first().body));
    } else {
        QCOMPARE(channels.sms.first(),
                 QStringLiteral("Alert from Nivo. ***Clear Sky Alert*** Clear sky alert for "
                                "Glasgow triggered! Currently: Clear. Posted at 14:05:30."));
        QVERIFY(log.contains(QStringLiteral("Sending Clear Sky Alert SMS to 07700 900123.")));
        QVERIFY2(channels.mails.first().body.contains(QStringLiteral("14:05:30 01-Jun-26")),
                 qPrintable(channels.mails.first().body));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include has to stay,
// because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(tst_ConditionsAlerts)
#include "tst_ConditionsAlerts.moc"
