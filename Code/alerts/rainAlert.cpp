#include "rainAlert.h"
#include "AlertMail.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

rainAlert::rainAlert(int locationIndex, AlertChannels &alertChannels, const AlertHost &alertHost,
                     AlertMail &alertMail)
    : ConditionsAlert(locationIndex, Keys::rainAlertKeys, alertChannels, alertHost, alertMail)
{}

void rainAlert::check_rain(const QString &conditions)
{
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
        return has("shower") || has("rain") || has("drizzle");
    case 1:
        return has("rain") || has("drizzle");
    case 2:
        return has("rain") && !has("light");
    default:
        NSLog(QStringLiteral("rainAlert:check_trigger - hit default in switch - internal error, "
                             "please report this to Osmerk"));
        return false;
    }
}

QString rainAlert::smsFormat() const
{
    return L("Alert from Nivo.  ***Rain Alert***  Rain alert for %@ triggered! Current "
             "conditions: %@. Posted at %@.");
}

QString rainAlert::smsLogFormat() const
{
    return L("Sending Rain Alert SMS to %@.");
}

bool rainAlert::mailTo(const QString &address)
{
    return mail.rain_email_alert(address, my_location);
}
