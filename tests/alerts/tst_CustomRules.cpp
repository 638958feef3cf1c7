/*
 * Checks custom alert rules from a single clause up to the launches, mails and SMS that a rule
 * sets off. Some tests call testRuleWithDict(), mailText() or emailAlert() directly, with no
 * reading history involved. The others put rules in an OstrelRulesController, hand it together
 * with an AlertMail to a customAlert for one place, and feed conditions through checkRules().
 * Whatever is sent lands in the shared channels member. init() renews that member, the host, the
 * profile with its fixed clock and the settings before each test and each data row, so results
 * don't carry over.
 */
#include "RecordingChannels.h"
#include "TestProfile.h"
#include "alerts/AlertMail.h"
#include "alerts/AlertRule.h"
#include "alerts/OstrelRulesController.h"
#include "alerts/customAlert.h"
#include "base/LogManager.h"
#include "settings/SettingsStore.h"

#include <QTest>
#include <memory>

namespace {
void set(const QString &key, const QVariant &value)
{
    // The store takes the value first and the key second, the reverse of this helper's own order.
    SettingsStore::sharedInstance()->setObject(value, key);
}

// Variable 0 is the conditions text, 1 temperature, 2 dew point, 3 wind speed and 4 pressure.
// Tests 0 to 3 compare words, 4 and 5 ask for above and below, 6 and 7 for a rise and a fall over
// the hour. The operand is text even where it holds a number.
RuleClause clause(qint64 variable, qint64 test, const QString &operand)
{
    return {variable, test, operand};
}

// A clause that holds (or not) whatever the reading.
RuleClause fixed(bool holds)
{
    // This asks for a temperature above -1000 or above 1000, so the two results differ for a
    // reading between those bounds, as CurrentData() gives. farData() is not meant for it: its
    // -5000 lies under both bounds.
    return clause(1, 4, holds ? QStringLiteral("-1000") : QStringLiteral("1000"));
}

// The rule is true when one word of the conditions equals the given word, ignoring case. Menu 0
// includes the first place, 1 means the second place alone and 6 means all three. At the first
// place the mail text "N$ at L$" becomes "Wet at Glasgow".
AlertRule wordRule(const QString &word, qint64 locationMenu = 0)
{
    AlertRule rule;
    rule.ruleName = QStringLiteral("Wet");
    rule.conditions[0] = clause(0, 0, word);
    rule.emailCheckBox = true;
    rule.emailTextView = QStringLiteral("N$ at L$");
    rule.locationMenu = locationMenu;
    return rule;
}

// Every value and change set far from the ones a test names, so that a clause reading the wrong
// field gives the wrong answer.
CurrentData farData()
{
    CurrentData data;
    // With 30.5 put in the temperature alone, "temperature above 30" is true; read from another
    // field it would compare -5000 with 30 and come out false.
    data.currentTemperature = data.currentDewpoint = data.currentWindspeed = data.currentPressure =
        -5000;
    data.deltaTemperature = data.deltaDewpoint = data.deltaWindspeed = data.deltaPressure = -5000;
    return data;
}
}   // namespace

// Custom rules: one clause, clauses joined, the mail text, and a rule at one place over a run
// of readings.
class tst_CustomRules final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void clauses_data();
    void clauses();
    void leftToRight_data();
    void leftToRight();
    void ruleOutsideItsPlacesIsFalse();
    void mailTokens_data();
    void mailTokens();
    void hysteresis_data();
    void hysteresis();
    void countersArePerPlace();
    void savingTheRulesLetsEveryRuleFireAgain();
    void actionsInOrder();
    void customMailForms_data();
    void customMailForms();
    void ruleNameStaysOnTheSubjectLine();

private:
    // Held by pointer so that init() can build a new one for each test and cleanup() can end it at
    // a chosen moment.
    std::unique_ptr<TestProfile> profile;
    // The alerts built in a test record into this object, so the test reads the outcome here after
    // the call returns.
    RecordingChannels channels;
    TestAlertHost host;
};

void tst_CustomRules::init()
{
    // The fixed time appears in the expected texts: t$ gives "12:00:07 01-Mar-26" and the SMS ends
    // with "12:00:07". Changing it means changing those texts too.
    profile = std::make_unique<TestProfile>(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 7)));
    TestProfile::registerDefaults();
    // Qt Test runs every test on one object, so entries left by an earlier test, or mailWorks set
    // to false by customMailForms(), would otherwise still be there.
    channels = RecordingChannels();
    host = TestAlertHost();
    set(QStringLiteral("Location1"), QStringLiteral("Glasgow"));
    set(QStringLiteral("Location2"), QStringLiteral("Oban"));
    set(QStringLiteral("Email1"), QStringLiteral("one@example.org"));
}

void tst_CustomRules::cleanup()
{
    // Ending the profile here keeps two from overlapping: the assignment in init() builds the new
    // one before it would drop the old one.
    profile.reset();
}

// Rows give a clause, the reading it looks at and the answer. Word rows fill the conditions and
// leave both numbers at 0; quantity rows put the value and change in the fields of the clause's
// own variable.
void tst_CustomRules::clauses_data()
{
    QTest::addColumn<int>("variable");
    QTest::addColumn<int>("test");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<float>("value");    // of the clause's quantity
    QTest::addColumn<float>("change");   // of the clause's quantity over the hour
    QTest::addColumn<bool>("expected");

    QTest::newRow("a word, ignoring case") << 0 << 0 << "rain"
                                           << "Light Rain Showers" << 0.f << 0.f << true;
    QTest::newRow("the last word") << 0 << 0 << "Showers"
                                   << "Light Rain Showers" << 0.f << 0.f << true;
    // Matching goes word by word. "Light Rain Showers" gives three words, and none of them equals
    // the two-word operand, although the text contains it.
    QTest::newRow("two words are no word") << 0 << 0 << "Rain Showers"
                                           << "Light Rain Showers" << 0.f << 0.f << false;
    // Words are parted at blanks alone, so this text holds "snow," with its comma, and that
    // differs from "snow".
    QTest::newRow("a comma stays with its word") << 0 << 0 << "snow"
                                                 << "Light snow, 2 km" << 0.f << 0.f << false;
    QTest::newRow("no word equals") << 0 << 1 << "snow"
                                    << "Light Rain" << 0.f << 0.f << true;
    QTest::newRow("no word equals, but one does") << 0 << 1 << "RAIN"
                                                  << "Light Rain" << 0.f << 0.f << false;
    QTest::newRow("the one word equals") << 0 << 2 << "clear"
                                         << "Clear" << 0.f << 0.f << true;
    QTest::newRow("equals, but two words") << 0 << 2 << "clear"
                                           << "Clear Sky" << 0.f << 0.f << false;
    // The blank at the end parts "Clear" from an empty second word. Tests 2 and 3 need exactly one
    // word, so the clause is false.
    QTest::newRow("a trailing blank makes a second, empty word") << 0 << 2 << "clear"
                                                                 << "Clear " << 0.f << 0.f << false;
    QTest::newRow("the one word differs") << 0 << 3 << "Clear"
                                          << "Fog" << 0.f << 0.f << true;
    // "Differs" is not the opposite of "equals": with two words both are false, as this row and
    // "equals, but two words" show.
    QTest::newRow("differs, but two words") << 0 << 3 << "Clear"
                                            << "Partly Cloudy" << 0.f << 0.f << false;
    // Word tests belong to variable 0 and quantity tests to the others. A mismatched pair is false
    // in this row and the next, with no attempt to convert the reading.
    QTest::newRow("a quantity test on the conditions") << 0 << 4 << "1"
                                                       << "Clear" << 0.f << 0.f << false;
    QTest::newRow("a word test on a quantity") << 1 << 0 << "Clear"
                                               << "Clear" << 0.f << 0.f << false;
    QTest::newRow("temperature above") << 1 << 4 << "30"
                                       << "" << 30.5f << 0.f << true;
    // Number parsing skips leading blanks, takes a sign and stops at the first character that
    // doesn't fit, so "30abc" counts as 30 and 30.5 is above it.
    QTest::newRow("the number at the start") << 1 << 4 << "30abc"
                                             << "" << 30.5f << 0.f << true;
    QTest::newRow("leading blanks and a sign") << 1 << 4 << "  -5"
                                               << "" << -4.f << 0.f << true;
    // The comparison is strict: 30.5 is not below 30.5.
    QTest::newRow("not below itself") << 1 << 5 << "30.5"
                                      << "" << 30.5f << 0.f << false;
    // Text without a number counts as 0 and does not switch the clause off. The pair of rows pins
    // that down from both sides: 0.5 is above 0, and -0.5 is not.
    QTest::newRow("no number reads as 0") << 1 << 4 << "abc"
                                          << "" << 0.5f << 0.f << true;
    QTest::newRow("no number reads as 0, below") << 1 << 4 << "abc"
                                                 << "" << -0.5f << 0.f << false;
    QTest::newRow("dew point below") << 2 << 5 << "0"
                                     << "" << -1.f << 0.f << true;
    QTest::newRow("wind speed above") << 3 << 4 << "50"
                                      << "" << 51.f << 0.f << true;
    QTest::newRow("pressure below") << 4 << 5 << "990"
                                    << "" << 985.f << 0.f << true;
    // A fall is asked for with a positive operand: a change of -2.1 is under -2, so the pressure
    // fell by more than 2.
    QTest::newRow("pressure fell by more than 2") << 4 << 7 << "2"
                                                  << "" << 1000.f << -2.1f << true;
    // The operand of a rise keeps its sign, so a change of -2.1 counts as a rise of more than -3.
    QTest::newRow("pressure rose by more than -3") << 4 << 6 << "-3"
                                                   << "" << 1000.f << -2.1f << true;
    QTest::newRow("pressure did not rise by 2") << 4 << 6 << "2"
                                                << "" << 1000.f << -2.1f << false;
    QTest::newRow("temperature rose by more than 1") << 1 << 6 << "1"
                                                     << "" << 10.f << 1.5f << true;
    QTest::newRow("no reading an hour ago: no rise")
        << 1 << 6 << "1"
        << "" << 10.f << CurrentData::unknownChange << false;
    // The operand -1 asks for a change below 1. An unknown change taken as 0 would pass that, so
    // the row shows that a missing earlier reading makes the clause false by itself.
    QTest::newRow("no reading an hour ago: no fall")
        << 1 << 7 << "-1"
        << "" << 10.f << CurrentData::unknownChange << false;
    // For variable 5 the test fills no field, so all quantities stay at -5000. The clause is true
    // because 0 is above -1; reading a real field would compare -5000 with -1 and be false.
    QTest::newRow("an unknown variable reads as 0") << 5 << 4 << "-1"
                                                    << "" << 0.f << 0.f << true;
    QTest::newRow("an unknown variable reads as 0, below") << 5 << 5 << "-1"
                                                           << "" << 0.f << 0.f << false;
    QTest::newRow("an unknown test") << 1 << 8 << "1"
                                     << "" << 10.f << 0.f << false;
}

void tst_CustomRules::clauses()
{
    QFETCH(int, variable);
    QFETCH(int, test);
    QFETCH(QString, operand);
    QFETCH(QString, conditions);
    QFETCH(float, value);
    QFETCH(float, change);
    QFETCH(bool, expected);
    // Start from the far values and overwrite one quantity, so that the row's numbers stand in a
    // single value and its change.
    CurrentData data = farData();
    data.currentConditionsStr = conditions;
    switch (variable) {
    case 1:
        data.currentTemperature = value;
        data.deltaTemperature = change;
        break;
    case 2:
        data.currentDewpoint = value;
        data.deltaDewpoint = change;
        break;
    case 3:
        data.currentWindspeed = value;
        data.deltaWindspeed = change;
        break;
    case 4:
        data.currentPressure = value;
        data.deltaPressure = change;
        break;
    // Variables 0 and 5 have no number of their own here; variable 0 uses the conditions text set
    // above.
    default:
        break;
    }
    AlertRule rule;
    rule.conditions[0] = clause(variable, test, operand);
    // The rule goes in as a record, so the row also passes through toRecord(). Place and counters
    // play no part in this call.
    QCOMPARE(OstrelRulesController::testRuleWithDict(rule.toRecord(), data), expected);
}

// The logical menus join clause 1 to 2 and the result to clause 3. 0 leaves the later clause out,
// 1 means and, and other values mean or.
void tst_CustomRules::leftToRight_data()
{
    QTest::addColumn<int>("logical1");
    QTest::addColumn<int>("logical2");
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");
    QTest::addColumn<bool>("third");
    QTest::addColumn<bool>("expected");
    QTest::newRow("one clause") << 0 << 0 << true << false << false << true;
    QTest::newRow("unused clauses are not read") << 0 << 0 << false << true << true << false;
    QTest::newRow("and") << 1 << 0 << true << false << false << false;
    QTest::newRow("or") << 2 << 0 << false << true << false << true;
    QTest::newRow("any other value is or") << 7 << 0 << false << true << false << true;
    // Order decides this row: (true or false) and false is false, while true or (false and false)
    // would be true.
    QTest::newRow("(true or false) and false") << 2 << 1 << true << false << false << false;
    QTest::newRow("(true or false) and true") << 2 << 1 << true << false << true << true;
    // Here also the grouping shows: (false and true) or true is true, while false and (true or
    // true) would be false.
    QTest::newRow("(false and true) or true") << 1 << 2 << false << true << true << true;
    // With the first menu at 0, clause 2 is skipped and clause 3 joins clause 1 directly: true and
    // false gives false, though clause 2 is true.
    QTest::newRow("clause 3 without clause 2: and") << 0 << 1 << true << true << false << false;
    QTest::newRow("clause 3 without clause 2: or") << 0 << 2 << false << true << true << true;
}

void tst_CustomRules::leftToRight()
{
    QFETCH(int, logical1);
    QFETCH(int, logical2);
    QFETCH(bool, first);
    QFETCH(bool, second);
    QFETCH(bool, third);
    QFETCH(bool, expected);
    AlertRule rule;
    rule.conditions = {fixed(first), fixed(second), fixed(third)};
    rule.logical1Menu = logical1;
    rule.logical2Menu = logical2;
    QCOMPARE(OstrelRulesController::testRuleWithDict(rule.toRecord(), CurrentData()), expected);
}

void tst_CustomRules::ruleOutsideItsPlacesIsFalse()
{
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    AlertRule rule;
    rule.conditions[0] = fixed(true);
    rule.locationMenu = 1;   // location 2 only
    rules.appendRule(rule.toRecord());
    // The first argument is the rule's index and the second the place, both counted from 0. The
    // clause holds throughout, so a false answer here comes from the place alone.
    QVERIFY(!rules.testRule(0, 0, CurrentData()));
    QVERIFY(rules.testRule(0, 1, CurrentData()));
    QVERIFY(!rules.testRule(0, 2, CurrentData()));
    QVERIFY(!rules.testRule(1, 1, CurrentData()));   // no such rule
}

// Each token is a short name ending in $. The expected texts fix the units, one decimal, and the
// two blanks before "degrees".
void tst_CustomRules::mailTokens_data()
{
    QTest::addColumn<QString>("ruleName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changesKnown");
    QTest::addColumn<QString>("expected");
    const QString name = QStringLiteral("Frost watch");
    QTest::newRow("value, direction and place") << name << "Now T$ and WD$ at L$" << true
                                                << "Now 12.5 \u00b0C and 200.0  degrees at Glasgow";
    // "dT$" contains "T$". Replacing the shorter token first would leave a stray "d" before the
    // temperature; "WD$" and "D$" have the same overlap.
    QTest::newRow("a change is not read as a value")
        << name << "dT$ then T$" << true << "1.5 \u00b0C/h then 12.5 \u00b0C";
    QTest::newRow("every token")
        << name << "N$|t$|L$|C$|dT$|dD$|dW$|dP$|T$|WD$|D$|W$|P$" << true
        << "Frost watch|12:00:07 01-Mar-26|Glasgow|Light Rain|1.5 \u00b0C/h|-0.5 \u00b0C/h|"
           "3.0 km/h/h|-2.1 mBar/h|12.5 \u00b0C|200.0  degrees|7.0 \u00b0C|20.0 km/h|1008.0 mBar";
    QTest::newRow("case matters") << name << "n$ l$ c$" << true << "n$ l$ c$";
    QTest::newRow("tokens side by side")
        << name << "T$T$dP$" << true << "12.5 \u00b0C12.5 \u00b0C-2.1 mBar/h";
    // The rule name itself looks like tokens. It must come out as typed, which needs one pass over
    // the text: replacing token after token could fill in the "C$" that N$ has just put there.
    QTest::newRow("what a token puts in is not read again")
        << "T$ and C$"
        << "N$ / C$" << true << "T$ and C$ / Light Rain";
    QTest::newRow("no reading an hour ago") << name << "dT$, dP$" << false << "unknown, unknown";
}

void tst_CustomRules::mailTokens()
{
    QFETCH(QString, ruleName);
    QFETCH(QString, text);
    QFETCH(bool, changesKnown);
    QFETCH(QString, expected);
    CurrentData data;
    data.currentTemperature = 12.5f;
    data.currentDewpoint = 7.0f;
    data.currentWindspeed = 20.0f;
    data.currentPressure = 1008.0f;
    data.currentWinddirection = 200.0f;
    // A change with no reading an hour ago must print as "unknown", without a unit, and the
    // marker's own number must not reach the mail.
    data.deltaTemperature = changesKnown ? 1.5f : CurrentData::unknownChange;
    data.deltaDewpoint = changesKnown ? -0.5f : CurrentData::unknownChange;
    data.deltaWindspeed = changesKnown ? 3.0f : CurrentData::unknownChange;
    data.deltaPressure = changesKnown ? -2.1f : CurrentData::unknownChange;
    data.currentConditionsStr = QStringLiteral("Light Rain");
    AlertRule rule;
    rule.ruleName = ruleName;
    rule.emailTextView = text;
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    AlertMail mail(channels, host);
    customAlert alert(0, rules, channels, host, mail);
    QCOMPARE(alert.mailText(rule.toRecord(), data), expected);
}

// A rule's counter starts at 8, goes up by one for a false reading and is at 0 after the rule
// fires. A true rule acts if its counter has reached 8, so it speaks once per spell and stays
// quiet through short breaks.
void tst_CustomRules::hysteresis_data()
{
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<QList<int>>("firedAt");   // reading numbers from 1
    const QString wet = QStringLiteral("Light Rain");
    const QString dry = QStringLiteral("Overcast");
    QTest::newRow("a rule that stays true fires once") << QStringList(10, wet) << QList<int>{1};
    // Reading 1 fires and leaves the counter at 0, readings 2 to 9 bring it to 8, and reading 10
    // fires again. In the next row seven dry readings bring it to 7, one short.
    QTest::newRow("eight false readings, then true")
        << (QStringList{wet} + QStringList(8, dry) + QStringList{wet}) << QList<int>{1, 10};
    QTest::newRow("seven are not enough")
        << (QStringList{wet} + QStringList(7, dry) + QStringList{wet}) << QList<int>{1};
    // The rule has not fired yet, so its counter runs 8, 9, 10, 11 and the fourth reading finds it
    // well over the limit.
    QTest::newRow("false from the start, true after a while")
        << (QStringList(3, dry) + QStringList{wet}) << QList<int>{4};
}

void tst_CustomRules::hysteresis()
{
    QFETCH(QStringList, readings);
    QFETCH(QList<int>, firedAt);
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    // The rule is appended before the alert is built, so the alert starts with a counter for it.
    rules.appendRule(wordRule(QStringLiteral("rain")).toRecord());
    AlertMail mail(channels, host);
    customAlert alert(0, rules, channels, host, mail);
    QList<int> fired;
    for (int n = 0; n < readings.size(); ++n) {
        alert.checkRules(readings.at(n));
        // take() empties the record, so each round sees what its own reading caused.
        if (!channels.take().isEmpty())
            fired.append(n + 1);
    }
    QCOMPARE(fired, firedAt);
}

// Two alerts share one controller and one AlertMail, yet each keeps its own counters; otherwise a
// rule firing at one place would silence it at the other.
void tst_CustomRules::countersArePerPlace()
{
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    rules.appendRule(wordRule(QStringLiteral("rain"), 1).toRecord());   // location 2 only
    rules.appendRule(wordRule(QStringLiteral("rain"), 6).toRecord());   // all three
    AlertMail mail(channels, host);
    customAlert first(0, rules, channels, host, mail);
    customAlert second(1, rules, channels, host, mail);
    for (int n = 0; n < 3; ++n) {
        first.checkRules(QStringLiteral("Rain"));
        second.checkRules(QStringLiteral("Rain"));
    }
    // The first rule doesn't cover this place, which counts as false: three readings take its
    // counter from 8 to 11. The second rule fired on the first reading and stayed at 0.
    QCOMPARE(first.counters(), (QList<int>{11, 0}));
    QCOMPARE(second.counters(), (QList<int>{0, 0}));
    // The rule for all places fired once at each; the other once at location 2.
    QCOMPARE(channels.mails.size(), 3);
}

// A save sets the counters back to 8 for the number of rules then in the list, so a rule that has
// already spoken may speak again under the same weather.
void tst_CustomRules::savingTheRulesLetsEveryRuleFireAgain()
{
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    rules.appendRule(wordRule(QStringLiteral("rain")).toRecord());
    AlertMail mail(channels, host);
    customAlert alert(0, rules, channels, host, mail);
    // The controller doesn't know this alert, so the test passes the signal on by hand. The lambda
    // refers to a local variable; the alert is declared after the controller and is gone first, so
    // no signal may come in between.
    connect(&rules, &OstrelRulesController::numberOfRulesChanged, this,
            [&alert](int count) { alert.setNumberOfRules(count); });
    alert.checkRules(QStringLiteral("Rain"));
    alert.checkRules(QStringLiteral("Rain"));
    QCOMPARE(channels.take().size(), 1);

    rules.appendRule(wordRule(QStringLiteral("snow")).toRecord());
    QVERIFY(rules.saveRulesArray());
    // Both counters stand at 8: the new one, and the old one that was 0 after firing.
    QCOMPARE(alert.counters(), (QList<int>{8, 8}));
    alert.checkRules(QStringLiteral("Rain"));
    // One entry, not two: the "snow" rule is ready as well but doesn't match "Rain".
    QCOMPARE(channels.take().size(), 1);
}

// One true rule with every action switched on launches the path first, then mails each address in
// turn, then sends the SMS.
void tst_CustomRules::actionsInOrder()
{
    set(QStringLiteral("Email2"), QStringLiteral("two@example.org"));
    set(QStringLiteral("SMSTelNumber"), QStringLiteral("07700 900123"));
    // Index 1 is the second place, the one the alert below is built for. It is given the same
    // conditions as the reading.
    host.conditions[1] = QStringLiteral("Heavy Rain");
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    AlertRule rule = wordRule(QStringLiteral("rain"), 1);
    rule.ruleName = QStringLiteral("Flood");
    rule.SMSCheckBox = true;
    rule.launchCheckBox = true;
    rule.launchPath = QStringLiteral("/home/me/sandbags");
    rules.appendRule(rule.toRecord());
    AlertMail mail(channels, host);
    customAlert alert(1, rules, channels, host, mail);
    alert.checkRules(QStringLiteral("Heavy Rain"));
    QCOMPARE(
        channels.take(),
        (QStringList{"open /home/me/sandbags", "mail ***Nivo 'Flood' ALERT*** -> one@example.org",
                     "mail ***Nivo 'Flood' ALERT*** -> two@example.org", "sms"}));
    // take() has cleared the ordered record, but the full SMS text is still in its own list.
    // "Oban" comes from Location2, and the time from the profile's clock.
    QCOMPARE(channels.sms.first(),
             QStringLiteral("Alert from Nivo.  ***Custom Alert***  Flood alert for Oban "
                            "triggered! Current conditions: Heavy Rain. Posted at 12:00:07."));
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QStringLiteral("Sending Flood Alert SMS to 07700 900123.")));
}

// The alert and test forms differ in heading, subject, closing mark and log line, including the
// blank line before "<END TEST>".
void tst_CustomRules::customMailForms_data()
{
    QTest::addColumn<bool>("test");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("alert")
        << false << true
        << "Message from Nivo.\n\n***Custom Alert for Glasgow***\n\nWet at Glasgow\n\nUser Text: "
           "Mine\n<END MESSAGE>"
        << "***Nivo 'Wet' ALERT***"
        << "***Custom Alert 'Wet'*** Email sent to one@example.org with no error.";
    QTest::newRow("test")
        << true << true
        << "Test Message from Nivo.\n\n***Custom Alert Test for Glasgow***\n\nWet at Glasgow\n\n"
           "User Text: Mine\n\n<END TEST>"
        << "***Nivo 'Wet' Test***"
        << "***Custom Alert 'Wet'*** Test email sent to one@example.org with no error.";
    // An empty body means that the row doesn't compare it; subject and log line are still checked.
    QTest::newRow("alert not delivered")
        << false << false << QString() << "***Nivo 'Wet' ALERT***"
        << "***Email: Couldn't send Custom Alert 'Wet' to one@example.org***. Mail failure.";
    QTest::newRow("test not delivered")
        << true << false << QString() << "***Nivo 'Wet' Test***"
        << "***Email: Couldn't send Custom Alert test email 'Wet' to one@example.org***. Mail "
           "failure.";
}

void tst_CustomRules::customMailForms()
{
    QFETCH(bool, test);
    QFETCH(bool, delivered);
    QFETCH(QString, body);
    QFETCH(QString, subject);
    QFETCH(QString, logLine);
    set(QStringLiteral("UserText"), QStringLiteral("Mine"));
    // A failing channel still records the mail it was given, which is why one mail is expected in
    // the undelivered rows too.
    channels.mailWorks = delivered;
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    AlertMail mail(channels, host);
    customAlert alert(0, rules, channels, host, mail);
    // emailAlert() is called directly, so the clause isn't evaluated and the counters have no say
    // in whether the mail goes out.
    alert.emailAlert(wordRule(QStringLiteral("rain")).toRecord(), CurrentData(), test);
    QCOMPARE(channels.mails.size(), 1);
    if (!body.isEmpty())
        QCOMPARE(channels.mails.first().body, body);
    QCOMPARE(channels.mails.first().subject, subject);
    QVERIFY2(LogManager::sharedInstance()->logText().contains(logLine),
             qPrintable(LogManager::sharedInstance()->logText()));
}

// The rule name is the person's text; a line break in it must not start a new mail header.
void tst_CustomRules::ruleNameStaysOnTheSubjectLine()
{
    OstrelRulesController rules(profile->filePath(QStringLiteral("rules.plist")));
    AlertMail mail(channels, host);
    customAlert alert(0, rules, channels, host, mail);
    AlertRule rule = wordRule(QStringLiteral("rain"));
    rule.ruleName = QStringLiteral("Wet\r\nBcc: someone@example.org");
    alert.emailAlert(rule.toRecord(), CurrentData(), false);
    // The carriage return and the line feed each become a blank, hence the two blanks after "Wet";
    // the rest of the name stays in the subject as plain text.
    QCOMPARE(channels.mails.first().subject,
             QStringLiteral("***Nivo 'Wet  Bcc: someone@example.org' ALERT***"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_CustomRules)
#include "tst_CustomRules.moc"
