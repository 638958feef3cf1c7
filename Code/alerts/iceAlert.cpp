#include "iceAlert.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertMail.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

bool setting(BoolKey key)
{
    return settings()->boolForKey(key);
}
}   // namespace

iceAlert::iceAlert(int locationIndex, AlertChannels &alertChannels, const AlertHost &alertHost,
                   AlertMail &alertMail)
    : channels(alertChannels), host(alertHost), mail(alertMail), my_location(locationIndex)
{}

void iceAlert::launchItem()
{
    if (!setting(Keys::iceAlertLaunch))
        return;
    const QString path = settings()->stringForKey(Keys::iceAlertLaunchPath);
    if (!path.isEmpty())
        channels.openItem(path);
}

void iceAlert::sendStageSMS(bool alert)
{
    const QString format =
        alert ? L("Alert from Nivo.  ***Ice Alert***  Ice Alert for %@ triggered! Current "
                  "conditions: %@. Posted at %@.")
              : L("Advisory from Nivo.  ***Ice Warning***  Ice Warning for %@ triggered! Current "
                  "conditions: %@. Posted at %@.");
    const QString message = NivoFormat::format(
        format, {AlertCommon::locationName(my_location), host.currentConditions(my_location),
                 AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))});
    logEntry(NivoFormat::format(alert ? L("Sending ***Ice Alert*** SMS to %@.")
                                      : L("Sending ***Ice Warning*** SMS to %@."),
                                {settings()->stringForKey(Keys::SMSTelNumber)}));
    channels.sendSMS(AlertCommon::oneLine(message));
}

void iceAlert::deliverWarning(int recipient, float temperature)
{
    bool &pending = recipient == 1 ? sending_warning_to_1 : sending_warning_to_2;
    bool &sent = recipient == 1 ? warning_sent_1 : warning_sent_2;
    if (temperature >= warningLevel) {
        pending = false;   // warmer again: the warning is dropped
        return;
    }
    // A mail that could not be handed over keeps the warning pending for the next reading.
    if (!setting(Keys::iceAlertEmail) ||
        mail.ice_email_warning(AlertCommon::emailAddress(recipient), my_location)) {
        sent = true;
        pending = false;
    }
    // Only recipient 1 has the text message; once it is on its way the stage is done.
    if (recipient == 1 && setting(Keys::iceAlertSMS)) {
        sendStageSMS(false);
        sent = true;
        pending = false;
    }
}

void iceAlert::deliverAlert(int recipient, float temperature)
{
    bool &pending = recipient == 1 ? sending_alert_to_1 : sending_alert_to_2;
    if (temperature >= alertLevel) {
        pending = false;
        return;
    }
    if (!item_opened) {
        launchItem();
        item_opened = true;
    }
    warning_sent_1 = true;   // an alert also counts as the warning
    warning_sent_2 = true;
    bool &sent = recipient == 1 ? alert_sent_1 : alert_sent_2;
    if (!setting(Keys::iceAlertEmail) ||
        mail.ice_email_alert(AlertCommon::emailAddress(recipient), my_location)) {
        sent = true;
        pending = false;
    }
    if (recipient == 1 && setting(Keys::iceAlertSMS)) {
        sendStageSMS(true);
        sent = true;
        pending = false;
    }
}

void iceAlert::check_temperature(float t)
{
    const bool valid1 = AlertCommon::is_email_address_valid(1);
    const bool valid2 = AlertCommon::is_email_address_valid(2);
    if (!AlertCommon::isLocationInSet(settings()->integerForKey(Keys::iceAlertLocationMenu),
                                      my_location))
        return;

    if (no_ice_timer > quietCount) {
        warning_sent_1 = warning_sent_2 = false;
        alert_sent_1 = alert_sent_2 = false;
        item_opened = false;
    }

    // A recipient whose address was removed since the stage was set pending gets nothing.
    if (!valid1)
        sending_warning_to_1 = sending_alert_to_1 = false;
    if (!valid2)
        sending_warning_to_2 = sending_alert_to_2 = false;

    if (sending_warning_to_1)
        deliverWarning(1, t);
    if (sending_warning_to_2)
        deliverWarning(2, t);
    if (sending_alert_to_1)
        deliverAlert(1, t);
    if (sending_alert_to_2)
        deliverAlert(2, t);

    const float old = old_temperature_in_C;
    if (t < old) {
        if (t < warningLevel) {
            no_ice_timer = 0;
            if (old >= warningLevel && !warning_sent_1) {
                sending_warning_to_1 = valid1;
                sending_warning_to_2 = valid2;
            }
        }
        if (t < alertLevel && old >= alertLevel && !alert_sent_1) {
            sending_alert_to_1 = valid1;
            sending_alert_to_2 = valid2;
            item_opened = false;   // a new announcement opens the item again
        }
    } else if (t > warningLevel) {
        ++no_ice_timer;
    }
    old_temperature_in_C = t;
}
