/*
 * Checks the sentences that the shared SpeechManager hands to its speaker, with a FakeSpeaker
 * recording them in a list and TestLocations supplying the readings. Each test builds a
 * SpeechFixture, then writes switches to the shared settings and adjusts the readings, since the
 * service takes both from outside. It then calls the service and compares the recorded list with
 * the row's expectation. The last test instead gives the service speakers that cannot speak and
 * looks at the log.
 */
#include "FakeSpeaker.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "notify/SpeechManager.h"
#include "platform/TextToSpeechSpeaker.h"
#include "settings/SettingsStore.h"

#include <QTest>
#include <cmath>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Three locations with values the test sets; the units are metric words.
class TestLocations final : public SpeechHost
{
public:
    // Indexed directly by location number without a range check, so only 0 to 2 may be asked for.
    bool inUse[3] = {true, true, true};
    // The order is temperature, dew point, wind speed, pressure, as the expected sentences show.
    Values now{5.4f, 1.2f, 12.0f, 1013.4f};
    // Equal to now, so by default nothing has changed since the last sample.
    Values previous{5.4f, 1.2f, 12.0f, 1013.4f};
    // Trends come from comparing now with these: 5.4 against 6.0 is falling, 1.2 against 1.2
    // steady, 12 against 10 and 1013.4 against 1012 rising. Changing a number here changes the
    // expected texts below.
    Values hourAgo{6.0f, 1.2f, 10.0f, 1012.0f};

    bool isLocationInUse(int index) const override { return inUse[index]; }
    QString conditionsText(int) const override { return QStringLiteral("Light rain"); }
    // The location index is ignored, so every location reports the same readings.
    std::optional<Values> values(int, When when) const override
    {
        switch (when) {
        case When::Now:
            return now;
        case When::PreviousSample:
            return previous;
        case When::HourAgo:
            return hourAgo;
        }
        return std::nullopt;
    }
    QString unitWords(int selector) const override
    {
        switch (selector) {
        case 1:
        case 2:
            return QStringLiteral("degrees Celsius");
        case 4:
            return QStringLiteral("hectopascals");
        case 5:
            return QStringLiteral("kilometres per hour");
        }
        // An unexpected selector puts a question mark into the sentence, which makes the exact
        // text comparisons fail.
        return QStringLiteral("?");
    }
};

void setSwitches(bool current, bool deltas, bool time)
{
    settings()->setBool(current, QStringLiteral("Speech"));
    settings()->setBool(deltas, QStringLiteral("SpeechDeltas"));
    settings()->setBool(time, QStringLiteral("SpeechTime"));
}

// A profile at 15:05 local time, the speech service with recorded speech and test locations.
struct SpeechFixture
{
    // The fixed time of 15:05 is what makes the spoken time predictable as "03 05 PM".
    TestProfile profile{QDateTime(QDate(2026, 3, 1), QTime(15, 5))};
    QStringList spoken;
    // Does not own the object; it lets a test alter the readings after the service has been given
    // the host.
    TestLocations *locations = nullptr;

    SpeechFixture()
    {
        TestProfile::registerDefaults();
        // Location 0 in the calls to the service is the one named by Location1, so the reports say
        // Glasgow.
        settings()->setObject(QStringLiteral("Glasgow"), QStringLiteral("Location1"));
        settings()->setObject(QStringLiteral("Cupertino"), QStringLiteral("Location2"));
        auto host = std::make_unique<TestLocations>();
        // The raw pointer is taken before the move, because host can't be relied on to hold the
        // object afterwards.
        locations = host.get();
        SpeechManager::register_controller(std::move(host));
        SpeechManager::sharedInstance()->setSpeaker(std::make_unique<FakeSpeaker>(&spoken));
    }
};

// Temperature, dew point and wind are spoken as whole numbers, so 5.4 becomes 5 and 1.2 becomes 1,
// while pressure keeps one decimal. Each value is followed by its trend word.
const QString combinedText = QStringLiteral(
    "Weather for Glasgow. Light rain. The temperature is 5 degrees Celsius and falling, the dew "
    "point 1 degrees Celsius and steady, the wind speed 12 kilometres per hour and rising, the "
    "pressure 1013.4 hectopascals and rising.");
// With changes alone, the conditions and the numbers are left out and only the trend words remain.
const QString trendsText = QStringLiteral(
    "Weather changes for Glasgow. The temperature is falling, the dew point steady, the wind "
    "speed rising, the pressure rising.");
const QString currentText = QStringLiteral(
    "Weather for Glasgow. Light rain. The temperature is 5 degrees Celsius, the dew point 1 "
    "degrees Celsius, the wind speed 12 kilometres per hour, the pressure 1013.4 hectopascals.");
// The trailing space belongs to the text: it separates the time from a report that follows, and is
// still there when the time is spoken alone.
const QString timeText = QStringLiteral("03 05 PM ");
}   // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row,
// so the two names must be changed together.
class tst_SpeechManager : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theSwitchesChooseTheReport_data();
    void theSwitchesChooseTheReport();
    void silentReadings_data();
    void silentReadings();
    void aCalmIsNotAFallingWindInTheCombinedReport_data();
    void aCalmIsNotAFallingWindInTheCombinedReport();
    void trendWords_data();
    void trendWords();
    void aNewChoiceIsAnnounced_data();
    void aNewChoiceIsAnnounced();
    void noEngineIsLoggedOnce_data();
    void noEngineIsLoggedOnce();
};

void tst_SpeechManager::theSwitchesChooseTheReport_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("deltas");
    QTest::addColumn<bool>("time");
    QTest::addColumn<QString>("expected");
    // Without the time, the report still begins with the separating space, so the expected text
    // has it too.
    QTest::newRow("weather and changes") << true << true << false << u' ' + combinedText;
    QTest::newRow("everything") << true << true << true << timeText + combinedText;
    QTest::newRow("changes") << false << true << false << u' ' + trendsText;
    QTest::newRow("changes and time") << false << true << true << timeText + trendsText;
    QTest::newRow("weather") << true << false << false << u' ' + currentText;
    QTest::newRow("weather and time") << true << false << true << timeText + currentText;
    QTest::newRow("time alone") << false << false << true << timeText;
    QTest::newRow("nothing") << false << false << false << QString();
}

void tst_SpeechManager::theSwitchesChooseTheReport()
{
    QFETCH(bool, current);
    QFETCH(bool, deltas);
    QFETCH(bool, time);
    QFETCH(QString, expected);
    SpeechFixture fixture;
    setSwitches(current, deltas, time);

    SpeechManager::sharedInstance()->speak_weather(0);

    // An empty expectation means that the speaker was not called, which differs from being given
    // an empty string.
    QCOMPARE(fixture.spoken, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void tst_SpeechManager::silentReadings_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<bool>("ifChanged");
    QTest::addColumn<bool>("timeOnly");
    QTest::addColumn<float>("temperatureChange");   // newest minus the sample before
    QTest::addColumn<float>("dewpointChange");
    QTest::addColumn<float>("pressureChange");
    QTest::addColumn<bool>("spoken");
    // The temperature changes and the switch for changes only is off, so the choice of location is
    // the sole reason for silence here.
    QTest::newRow("another location chosen")
        << 1 << true << false << false << 1.f << 0.f << 0.f << false;
    QTest::newRow("location not in use")
        << 0 << false << false << false << 1.f << 0.f << 0.f << false;
    QTest::newRow("unchanged, only if changed")
        << 0 << true << true << false << 0.f << 0.f << 0.f << false;
    // The condition on changes also silences the time, even though the time itself has moved on.
    QTest::newRow("unchanged, only if changed, time alone")
        << 0 << true << true << true << 0.f << 0.f << 0.f << false;
    // Plus 1 degree and minus 1 degree add up to 0, so the service is expected to judge the
    // changes together rather than one by one.
    QTest::newRow("changes that cancel count as none")
        << 0 << true << true << false << 1.f << -1.f << 0.f << false;
    QTest::newRow("a pressure change is a change")
        << 0 << true << true << false << 0.f << 0.f << 0.5f << true;
    QTest::newRow("unchanged is spoken when the switch is off")
        << 0 << true << false << false << 0.f << 0.f << 0.f << true;
}

void tst_SpeechManager::silentReadings()
{
    QFETCH(int, chosen);
    QFETCH(bool, inUse);
    QFETCH(bool, ifChanged);
    QFETCH(bool, timeOnly);
    QFETCH(float, temperatureChange);
    QFETCH(float, dewpointChange);
    QFETCH(float, pressureChange);
    QFETCH(bool, spoken);
    SpeechFixture fixture;
    if (timeOnly)
        setSwitches(false, false, true);
    else
        setSwitches(true, true, true);
    settings()->setBool(ifChanged, QStringLiteral("SpeechIfChanged"));
    settings()->setInteger(chosen, QStringLiteral("speechLocationMenu"));
    fixture.locations->inUse[0] = inUse;
    // Start from equal samples, then subtract, so that now minus previous gives the row's change:
    // 5.4 with a change of 1 makes the previous temperature 4.4.
    fixture.locations->previous = fixture.locations->now;
    fixture.locations->previous.temperature -= temperatureChange;
    fixture.locations->previous.dewpoint -= dewpointChange;
    fixture.locations->previous.pressure -= pressureChange;

    SpeechManager::sharedInstance()->speak_weather(0);

    QCOMPARE(fixture.spoken.size(), spoken ? 1 : 0);
}

// The wind drops from 15 to 0 in both rows, yet the word depends on the report: steady beside a
// spoken value of 0, falling when only changes are spoken.
void tst_SpeechManager::aCalmIsNotAFallingWindInTheCombinedReport_data()
{
    QTest::addColumn<bool>("combined");
    QTest::addColumn<QString>("windWords");
    QTest::newRow("combined") << true
                              << QStringLiteral("the wind speed 0 kilometres per hour and steady");
    QTest::newRow("changes") << false << QStringLiteral("the wind speed falling");
}

void tst_SpeechManager::aCalmIsNotAFallingWindInTheCombinedReport()
{
    QFETCH(bool, combined);
    QFETCH(QString, windWords);
    SpeechFixture fixture;
    setSwitches(combined, true, false);
    fixture.locations->now.windspeed = 0;
    fixture.locations->hourAgo.windspeed = 15;

    SpeechManager::sharedInstance()->speak_weather(0);

    // QCOMPARE leaves the test on a mismatch, so the first entry below is read only if it exists.
    QCOMPARE(fixture.spoken.size(), 1);
    QVERIFY2(fixture.spoken[0].contains(windWords), qPrintable(fixture.spoken[0]));
}

void tst_SpeechManager::trendWords_data()
{
    QTest::addColumn<float>("now");
    QTest::addColumn<float>("hourAgo");
    QTest::addColumn<QString>("word");
    QTest::newRow("lower") << 4.9f << 5.0f << QStringLiteral("falling");
    QTest::newRow("higher") << -2.0f << -2.5f << QStringLiteral("rising");
    QTest::newRow("equal") << 1013.0f << 1013.0f << QStringLiteral("steady");
    // Every ordering comparison with NaN is false, so neither falling nor rising applies and
    // steady is left.
    QTest::newRow("no value an hour ago") << 3.0f << std::nanf("") << QStringLiteral("steady");
}

void tst_SpeechManager::trendWords()
{
    QFETCH(float, now);
    QFETCH(float, hourAgo);
    QFETCH(QString, word);
    SpeechFixture fixture;
    setSwitches(false, true, false);
    // Pressure is used because it ends the sentence, so endsWith can check its trend word without
    // matching that of another reading.
    fixture.locations->now.pressure = now;
    fixture.locations->hourAgo.pressure = hourAgo;

    SpeechManager::sharedInstance()->speak_weather(0);

    QCOMPARE(fixture.spoken.size(), 1);
    QVERIFY2(fixture.spoken[0].endsWith(QStringLiteral("the pressure ") + word + u'.'),
             qPrintable(fixture.spoken[0]));
}

void tst_SpeechManager::aNewChoiceIsAnnounced_data()
{
    QTest::addColumn<int>("stored");   // current values, changes, time as bits 1, 2, 4
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("sentence");
    // Switching off the last active part is announced, whereas staying off, as in the last row, is
    // silent.
    QTest::newRow("off") << 1 << 0 << QStringLiteral("Speech is off.");
    QTest::newRow("time") << 0 << 4 << QStringLiteral("Just the current time will be spoken.");
    QTest::newRow("weather") << 0 << 1 << QStringLiteral("The current weather will be spoken.");
    QTest::newRow("changes") << 0 << 2 << QStringLiteral("The current changes will be spoken.");
    QTest::newRow("weather and changes")
        << 0 << 3 << QStringLiteral("The current weather and changes will be spoken.");
    QTest::newRow("weather and time")
        << 0 << 5 << QStringLiteral("The current weather and time will be spoken.");
    QTest::newRow("changes and time")
        << 0 << 6 << QStringLiteral("Nivostat will speak the current time and changes.");
    QTest::newRow("everything")
        << 0 << 7
        << QStringLiteral("The current weather and changes will be spoken along with the time.");
    QTest::newRow("no change") << 6 << 6 << QString();
    QTest::newRow("all off again") << 0 << 0 << QString();
}

void tst_SpeechManager::aNewChoiceIsAnnounced()
{
    QFETCH(int, stored);
    QFETCH(int, chosen);
    QFETCH(QString, sentence);
    SpeechFixture fixture;
    // Each mask picks one switch and any nonzero result converts to true: 6 gives off, on, on,
    // which is changes and time without current values.
    setSwitches(stored & 1, stored & 2, stored & 4);

    // The settings still hold the old choice at this point and the new one is passed as arguments;
    // the announcement depends on the two being different.
    SpeechManager::sharedInstance()->speak_speech_prefs_changes(chosen & 1, chosen & 2, chosen & 4);

    QCOMPARE(fixture.spoken, sentence.isEmpty() ? QStringList() : QStringList{sentence});
}

void tst_SpeechManager::noEngineIsLoggedOnce_data()
{
    QTest::addColumn<bool>("realEngine");
    QTest::newRow("an engine that is not installed") << true;
    QTest::newRow("a speaker that cannot speak") << false;
}

void tst_SpeechManager::noEngineIsLoggedOnce()
{
    QFETCH(bool, realEngine);
    SpeechFixture fixture;
    SpeechManager *speech = SpeechManager::sharedInstance();
    // One row uses the real speaker class with an engine name that is not installed, the other a
    // fake told that it cannot speak; both must lead to the same log entry.
    if (realEngine)
        speech->setSpeaker(std::make_unique<TextToSpeechSpeaker>(QStringLiteral("nivo-none")));
    else
        speech->setSpeaker(std::make_unique<FakeSpeaker>(&fixture.spoken, false));
    setSwitches(true, false, false);

    // Three attempts, two through reports and one through direct speech, must together leave a
    // single log line.
    speech->speak_weather(0);
    speech->speak_weather(0);
    speech->Speak(QStringLiteral("Ice Alert for Glasgow"));

    QCOMPARE(
        LogManager::sharedInstance()->logText().count(QStringLiteral("Speech is not available")),
        1);
    QVERIFY(fixture.spoken.isEmpty());
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(tst_SpeechManager)
#include "tst_SpeechManager.moc"
