/*
 * Fires the three channels, text message, mails and item in that order, when a match follows a
 * long enough run of readings without one. A derived kind decides what a match is and supplies
 * message(). The channel settings are read at the moment of firing, so a switch takes effect
 * without a restart.
 */
#include "ConditionsAlert.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertMail.h"
#include "AlertText.h"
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
    // The limit is 7, so seven readings without a match keep the next match silent and eight let
    // it fire.
    if (not_in_alert_count > AlertCommon::hysteresisLimit) {
        sendSMS();
        send_email();
        run_script();
    }
    // A silent match restarts the count as well, so weather that flickers on and off stays one
    // spell.
    not_in_alert_count = 0;
}

void ConditionsAlert::sendSMS()
{
    if (SettingsStore::sharedInstance()->boolForKey(keys.sms))
        mail.sendSMS(message());
}

void ConditionsAlert::send_email()
{
    // Not retried: the next spell will tell.
    if (SettingsStore::sharedInstance()->boolForKey(keys.email))
        mail.mailRecipients(message());
}

void ConditionsAlert::run_script()
{
    if (!SettingsStore::sharedInstance()->boolForKey(keys.launch))
        return;
    const QString path = SettingsStore::sharedInstance()->stringForKey(keys.launchPath);
    if (!path.isEmpty())
        channels.openItem(path);
}
