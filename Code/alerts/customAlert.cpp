#include "customAlert.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertMail.h"
#include "AlertRule.h"
#include "OstrelRulesController.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "datastore/UnitLabels.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <utility>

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
    not_in_alert_count_array = QList<int>(qMax(count, 0), hysteresisLimit + 1);
}

CurrentData customAlert::collectData(const QString &conditions) const
{
    CurrentData data;
    data.currentConditionsStr = conditions;
    NivoDataManager *manager = host.alertDataManager(my_location);
    if (!manager)
        return data;
    data.currentTemperature = manager->get_current_temperature_converted();
    data.currentDewpoint = manager->get_current_dewpoint_converted();
    data.currentPressure = manager->get_current_pressure_converted();
    data.currentWindspeed = manager->get_current_windspeed_converted();
    data.currentWinddirection = manager->get_current_winddirection();
    data.deltaTemperature = manager->getHourDelta(SelectorTemperature);
    data.deltaDewpoint = manager->getHourDelta(SelectorDewpoint);
    data.deltaPressure = manager->getHourDelta(SelectorPressure);
    data.deltaWindspeed = manager->getHourDelta(SelectorWindspeed);
    return data;
}

void customAlert::checkRules(const QString &conditions)
{
    const CurrentData data = collectData(conditions);
    const int count = rules.numberOfRules();
    if (not_in_alert_count_array.size() != count)   // a change not saved yet
        not_in_alert_count_array.resize(count, hysteresisLimit + 1);
    for (int i = 0; i < count; ++i) {
        int &counter = not_in_alert_count_array[i];
        if (!rules.testRule(i, my_location, data)) {
            ++counter;
            continue;
        }
        if (counter > hysteresisLimit)
            runAlert(rules.getRulesArray().at(i), data);
        counter = 0;
    }
}

void customAlert::runAlert(const QVariantMap &record, const CurrentData &data)
{
    const AlertRule rule = AlertRule::fromRecord(record);
    if (rule.launchCheckBox && !rule.launchPath.isEmpty())
        channels.openItem(rule.launchPath);
    if (rule.emailCheckBox)
        emailAlert(record, data, false);
    if (rule.SMSCheckBox)
        smsAlert(record, data, false);
}

QString customAlert::mailText(const QVariantMap &record, const CurrentData &data) const
{
    const NivoDataManager *first = host.alertDataManager(0);
    const auto units = [first](DataSelector selector) {
        return UnitLabels::getUnitsString(selector, first ? first->get_units(selector) : 0);
    };
    const auto value = [](float number, const QString &label) {
        return NivoFormat::format(QStringLiteral("%.1f %@"), {double(number), label});
    };
    const auto change = [first, &value](float number, DataSelector selector) {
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
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto &[token, replacement] : tokens) {
            const QLatin1String key(token);
            if (QStringView(text).sliced(i).startsWith(key)) {
                filled += replacement;
                i += key.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            filled += text.at(i++);
    }
    return filled;
}

void customAlert::emailAlert(const QVariantMap &record, const CurrentData &data, bool test)
{
    mail.mailCustomAlerts(my_location, mailText(record, data),
                          AlertRule::fromRecord(record).ruleName, test);
}

void customAlert::smsAlert(const QVariantMap &record, const CurrentData &, bool)
{
    const QString name = AlertRule::fromRecord(record).ruleName;
    const QString message = NivoFormat::format(
        L("Alert from Nivo.  ***Custom Alert***  %@ alert for %@ triggered! Current conditions: "
          "%@. Posted at %@."),
        {name, AlertCommon::locationName(my_location), host.currentConditions(my_location),
         AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))});
    logEntry(NivoFormat::format(
        L("Sending %@ Alert SMS to %@."),
        {name, SettingsStore::sharedInstance()->stringForKey(Keys::SMSTelNumber)}));
    channels.sendSMS(AlertCommon::oneLine(message));
}
