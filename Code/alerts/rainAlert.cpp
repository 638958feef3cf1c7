/*
 * Looks for rain in the conditions text of one place and supplies what the alert sends.
 * checkReading leads to check_rain, which passes the verdict of check_trigger to the base class's
 * countReading. The words that count as rain depend on a menu setting read at each check.
 */
#include "rainAlert.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertMail.h"
#include "AlertText.h"
#include "base/LogManager.h"
#include "datastore/Reading.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
const AlertText rainTexts{
    "Nivo ***RAIN ALERT***",
    "rain1",
    nullptr,
    "***Rain Alert*** Email sent to %@ with no error.",
    "***Email: Couldn't send Rain Alert to %@***. Mail failure.",
    "Alert from Nivo.  ***Rain Alert***  Rain alert for %@ triggered! Current conditions: %@. "
    "Posted at %@.",
    "Sending Rain Alert SMS to %@.",
};
}   // namespace

rainAlert::rainAlert(int locationIndex, AlertChannels &alertChannels, const AlertHost &alertHost,
                     AlertMail &alertMail)
    : ConditionsAlert(locationIndex, Keys::rainAlertKeys, alertChannels, alertHost, alertMail)
{}

void rainAlert::checkReading(const Reading &reading)
{
    check_rain(reading.conditions);
}

void rainAlert::check_rain(const QString &conditions)
{
    // A place that is not watched returns before countReading, so its readings are not counted as
    // dry ones either.
    if (!isWatched())
        return;
    countReading(check_trigger(conditions));
}

bool rainAlert::check_trigger(const QString &conditions) const
{
    const auto has = [&conditions](const char *word) {
        return conditions.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    switch (SettingsStore::sharedInstance()->integerForKey(Keys::rainAlertTriggerMenu)) {
    case 0:
        // The widest choice: "Showers" matches only here, while "Light Drizzle" also matches under
        // menu value 1.
        return has("shower") || has("rain") || has("drizzle");
    case 1:
        return has("rain") || has("drizzle");
    case 2:
        // "Heavy Rain" matches and "Light Rain" does not; drizzle alone is not enough.
        return has("rain") && !has("light");
    default:
        NSLog(QStringLiteral("rainAlert:check_trigger - hit default in switch - internal error, "
                             "please report this to Osmerk"));
        // An unknown menu value is logged and counts as a reading without rain.
        return false;
    }
}

AlertMessage rainAlert::message() const
{
    const QString place = AlertCommon::locationName(my_location);
    AlertMessage message;
    message.text = &rainTexts;
    message.body = {place, host.currentConditions(my_location), AlertMail::userText()};
    // The order follows the placeholders of the posted text: place, conditions, time.
    message.sms = {place, host.currentConditions(my_location),
                   AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))};
    return message;
}
