#include "ConditionsAlert.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

ConditionsAlert::ConditionsAlert(int locationIndex, const Keys::AlertKeys &settingsKeys,
                                 AlertChannels &alertChannels, const AlertHost &alertHost,
                                 AlertMail &alertMail)
    : channels(alertChannels), host(alertHost), mail(alertMail), my_location(locationIndex),
      keys(settingsKeys)
{}

bool ConditionsAlert::isWatched() const
{
    return AlertCommon::isLocationInSet(
        SettingsStore::sharedInstance()->integerForKey(keys.locationMenu), my_location);
}

void ConditionsAlert::countReading(bool matched)
{
    if (!matched) {
        ++not_in_alert_count;
        return;
    }
    if (not_in_alert_count > hysteresisLimit) {
        sendSMS();
        send_email();
        run_script();
    }
    not_in_alert_count = 0;
}

void ConditionsAlert::sendSMS()
{
    if (!SettingsStore::sharedInstance()->boolForKey(keys.sms))
        return;
    const QString message = NivoFormat::format(
        smsFormat(), {AlertCommon::locationName(my_location), host.currentConditions(my_location),
                      AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))});
    logEntry(NivoFormat::format(
        smsLogFormat(), {SettingsStore::sharedInstance()->stringForKey(Keys::SMSTelNumber)}));
    channels.sendSMS(AlertCommon::oneLine(message));
}

void ConditionsAlert::send_email()
{
    if (!SettingsStore::sharedInstance()->boolForKey(keys.email))
        return;
    for (int which = 1; which <= 2; ++which) {
        if (AlertCommon::is_email_address_valid(which))
            mailTo(AlertCommon::emailAddress(which));   // not retried: the next spell will tell
    }
}

void ConditionsAlert::run_script()
{
    if (!SettingsStore::sharedInstance()->boolForKey(keys.launch))
        return;
    const QString path = SettingsStore::sharedInstance()->stringForKey(keys.launchPath);
    if (!path.isEmpty())
        channels.openItem(path);
}
