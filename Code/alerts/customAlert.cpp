/*
 * Tests the person's rules on each reading of one place and carries out the actions of those that
 * fire. checkRules takes one snapshot through collectData, tests every rule on it and keeps one
 * counter of false readings per rule. A firing rule goes to runAlert, whose mail and text message
 * are both built by message, with mailText filling the tokens. Counters belong to rules by
 * position and checkRules notices only a changed count, so after a reorder it takes
 * setNumberOfRules to reset them.
 */
#include "customAlert.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertMail.h"
#include "AlertRule.h"
#include "AlertText.h"
#include "OstrelRulesController.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "datastore/Reading.h"
#include "datastore/UnitLabels.h"

#include <utility>

namespace {
const AlertText ruleTexts{
    "***Nivo '%@' ALERT***",
    "Message from Nivo.\n\n***Custom Alert for %@***\n\n%@\n\nUser Text: %@\n<END MESSAGE>",
    nullptr,
    "***Custom Alert '%@'*** Email sent to %@ with no error.",
    "***Email: Couldn't send Custom Alert '%@' to %@***. Mail failure.",
    "Alert from Nivo.  ***Custom Alert***  %@ alert for %@ triggered! Current conditions: %@. "
    "Posted at %@.",
    "Sending %@ Alert SMS to %@.",
};

// Used for the tester's mail. The placeholders must stay in the same number and order as in
// ruleTexts, since message fills both sets with the same values.
const AlertText ruleTestTexts{
    "***Nivo '%@' Test***",
    "Test Message from Nivo.\n\n***Custom Alert Test for %@***\n\n%@\n\nUser Text: %@\n\n"
    "<END TEST>",
    nullptr,
    "***Custom Alert '%@'*** Test email sent to %@ with no error.",
    "***Email: Couldn't send Custom Alert test email '%@' to %@***. Mail failure.",
    "Alert from Nivo.  ***Custom Alert***  %@ alert for %@ triggered! Current conditions: %@. "
    "Posted at %@.",
    "Sending %@ Alert SMS to %@.",
};
}   // namespace

// The controller, channels, host and mail are held as references, so they must outlive this
// object.
customAlert::customAlert(int locationIndex, const OstrelRulesController &rulesController,
                         AlertChannels &alertChannels, const AlertHost &alertHost,
                         AlertMail &alertMail)
    : rules(rulesController), channels(alertChannels), host(alertHost), mail(alertMail),
      my_location(locationIndex)
{
    setNumberOfRules(rules.numberOfRules());
}

void customAlert::setNumberOfRules(int count)
{
    // checkRules asks for a counter above hysteresisLimit, so starting at one more lets a rule
    // fire on its very first true reading. qMax guards the list against a negative count.
    not_in_alert_count_array = QList<int>(qMax(count, 0), AlertCommon::hysteresisLimit + 1);
}

CurrentData customAlert::collectData(const QString &conditions) const
{
    CurrentData data;
    data.currentConditionsStr = conditions;
    NivoDataManager *manager = host.alertDataManager(my_location);
    // Without a data manager only the conditions text is filled in; the numbers keep the defaults
    // of CurrentData.
    if (!manager)
        return data;
    data.currentTemperature = manager->current(SelectorTemperature);
    data.currentDewpoint = manager->current(SelectorDewpoint);
    data.currentPressure = manager->current(SelectorPressure);
    data.currentWindspeed = manager->current(SelectorWindspeed);
    data.currentWinddirection = manager->current(SelectorWinddirection);
    data.deltaTemperature = manager->changeOverHour(SelectorTemperature);
    data.deltaDewpoint = manager->changeOverHour(SelectorDewpoint);
    data.deltaPressure = manager->changeOverHour(SelectorPressure);
    data.deltaWindspeed = manager->changeOverHour(SelectorWindspeed);
    return data;
}

void customAlert::checkReading(const Reading &reading)
{
    checkRules(reading.conditions);
}

void customAlert::checkRules(const QString &conditions)
{
    // Taken once for all rules, so they are judged on the same values and a mail shows the numbers
    // its rule was tested on.
    const CurrentData data = collectData(conditions);
    const int count = rules.numberOfRules();
    // Resizing keeps the counters already there and makes only the added ones ready to fire; a
    // shorter list loses its last counters.
    if (not_in_alert_count_array.size() != count)   // a change not saved yet
        not_in_alert_count_array.resize(count, AlertCommon::hysteresisLimit + 1);
    for (int i = 0; i < count; ++i) {
        int &counter = not_in_alert_count_array[i];
        if (!rules.testRule(i, my_location, data)) {
            ++counter;
            continue;
        }
        // After exactly hysteresisLimit false readings the rule is still held back; one more false
        // reading makes it ready.
        if (counter > AlertCommon::hysteresisLimit)
            runAlert(rules.getRulesArray().at(i), data);
        // Reset whether or not the rule fired, so a rule that stays true acts once and then keeps
        // quiet.
        counter = 0;
    }
}

void customAlert::runAlert(const QVariantMap &record, const CurrentData &data)
{
    const AlertRule rule = AlertRule::fromRecord(record);
    // Each action has its own switch and none depends on another; a launch that is switched on
    // without a path is skipped.
    if (rule.launchCheckBox && !rule.launchPath.isEmpty())
        channels.openItem(rule.launchPath);
    if (rule.emailCheckBox)
        emailAlert(record, data, false);
    if (rule.SMSCheckBox)
        smsAlert(record, data, false);
}

QString customAlert::mailText(const QVariantMap &record, const CurrentData &data) const
{
    // Unit labels come from the manager of place 0 while the numbers come from this place, so both
    // have to use the same units. With no manager there, unit 0 is used.
    const NivoDataManager *first = host.alertDataManager(0);
    const auto units = [first](DataSelector selector) {
        return UnitLabels::getUnitsString(selector, first ? first->get_units(selector) : 0);
    };
    const auto value = [](float number, const QString &label) {
        return NivoFormat::format(QStringLiteral("%.1f %@"), {double(number), label});
    };
    const auto change = [first, &value](float number, DataSelector selector) {
        // A change that is not known is written as a word, so that its placeholder number never
        // reaches the mail.
        if (!CurrentData::isKnownChange(number))
            return L("unknown");
        return value(number, UnitLabels::getUnitsDeltaString(
                                 selector, first ? first->get_units(selector) : 0));
    };
    const QString name = AlertRule::fromRecord(record).ruleName;
    // Longer tokens first, where one ends another ("dT$" and "T$", "WD$" and "D$").
    const std::pair<const char *, QString> tokens[] = {
        {"dT$", change(data.deltaTemperature, SelectorTemperature)},
        {"dD$", change(data.deltaDewpoint, SelectorDewpoint)},
        {"dW$", change(data.deltaWindspeed, SelectorWindspeed)},
        {"dP$", change(data.deltaPressure, SelectorPressure)},
        {"WD$", value(data.currentWinddirection, QStringLiteral(" degrees"))},
        {"N$", name},
        {"t$", AlertCommon::timeNow(QStringLiteral("%H:%M:%S %d-%b-%y"))},
        {"L$", AlertCommon::locationName(my_location)},
        {"C$", data.currentConditionsStr},
        {"T$", value(data.currentTemperature, units(SelectorTemperature))},
        {"D$", value(data.currentDewpoint, units(SelectorDewpoint))},
        {"W$", value(data.currentWindspeed, units(SelectorWindspeed))},
        {"P$", value(data.currentPressure, units(SelectorPressure))},
    };
    const QString text = AlertRule::fromRecord(record).emailTextView;
    QString filled;
    filled.reserve(text.size() * 2);
    // One pass from left to right, where i moves on by a whole token or by one character. In "x
    // dT$!" the first two characters are copied, dT$ matches at 2 and i becomes 5, so the T$
    // inside it is never looked at.
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[token, replacement] : tokens) {
            const QLatin1String key(token);
            // The comparison minds the case, which keeps t$ (the time) apart from T$ (the
            // temperature).
            if (QStringView(text).sliced(i).startsWith(key)) {
                filled += replacement;
                i += key.size();
                replaced = true;
                break;
            }
        }
        // Anything that starts no token is copied as it is, including a lone $ or an unknown
        // token.
        if (!replaced)
            filled += text.at(i++);
    }
    return filled;
}

AlertMessage customAlert::message(const QVariantMap &record, const CurrentData &data,
                                  bool test) const
{
    const QString name = AlertRule::fromRecord(record).ruleName;
    const QString place = AlertCommon::locationName(my_location);
    AlertMessage message;
    message.text = test ? &ruleTestTexts : &ruleTexts;
    // The values must come in the order of the body's placeholders: place, filled mail text, user
    // text.
    message.body = {place, mailText(record, data), AlertMail::userText()};
    // The rule name is the person's text: in the subject it stays on the one header line.
    message.subject = {AlertCommon::oneLine(name)};
    message.log = {name};
    // The conditions are asked from the host when the message is built, not taken from data.
    message.sms = {name, place, host.currentConditions(my_location),
                   AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))};
    return message;
}

void customAlert::emailAlert(const QVariantMap &record, const CurrentData &data, bool test)
{
    mail.mailRecipients(message(record, data, test));
}

void customAlert::smsAlert(const QVariantMap &record, const CurrentData &data, bool)
{
    // The test flag is ignored: the text message wording is the same in ruleTexts and
    // ruleTestTexts.
    mail.sendSMS(message(record, data, false));
}
