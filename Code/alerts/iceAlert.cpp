/*
 * Warns two recipients in two stages as the temperature of one place falls, each with pending and
 * sent flags of their own. check_temperature first delivers what an earlier reading left pending,
 * then compares the new temperature with the old one and marks new stages as pending.
 * deliverWarning and deliverAlert drop a stage when it is warm again, otherwise send it and mark
 * it sent. no_ice_timer counts warm readings, and once it passes quietCount the sent flags are
 * cleared.
 */
#include "iceAlert.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertMail.h"
#include "AlertText.h"
#include "datastore/NivoDataManager.h"
#include "datastore/Reading.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
const AlertText warningTexts{
    "Nivo ***Ice Warning***",
    "ice1",
    "ice2",
    "***Ice Warning*** Email sent to %@ with no error.",
    "***Email: Couldn't send Ice Warning to %@***. Mail failure.",
    "Advisory from Nivo.  ***Ice Warning***  Ice Warning for %@ triggered! Current conditions: "
    "%@. Posted at %@.",
    "Sending ***Ice Warning*** SMS to %@.",
};

const AlertText alertTexts{
    "Nivo ***ICE ALERT***",
    "ice3",
    "ice4",
    "***Ice Alert*** Email sent to %@ with no error.",
    "***Email: Couldn't send Ice Alert to %@***. Mail failure.",
    "Alert from Nivo.  ***Ice Alert***  Ice Alert for %@ triggered! Current conditions: %@. "
    "Posted at %@.",
    "Sending ***Ice Alert*** SMS to %@.",
};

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

AlertMessage iceAlert::message(bool alert) const
{
    const bool fahrenheit = mail.inFahrenheit();
    const NivoDataManager *place = host.alertDataManager(my_location);
    // The number has to match the fahrenheit flag stored in the message below, so the metric value
    // is taken when the mail is not in Fahrenheit.
    const double temperature = place ? (fahrenheit ? place->current(SelectorTemperature)
                                                   : place->currentMetric(SelectorTemperature))
                                     : 0;
    const QString name = AlertCommon::locationName(my_location);
    AlertMessage message;
    message.text = alert ? &alertTexts : &warningTexts;
    message.fahrenheit = fahrenheit;
    message.body = {name, temperature, AlertMail::userText()};
    message.sms = {name, host.currentConditions(my_location),
                   AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))};
    return message;
}

void iceAlert::deliverWarning(int recipient, float temperature)
{
    bool &pending = recipient == 1 ? sending_warning_to_1 : sending_warning_to_2;
    bool &sent = recipient == 1 ? warning_sent_1 : warning_sent_2;
    // Exactly 4.0 already counts as warm. The sent flag is left alone, so a dropped warning can be
    // announced at the next fall through the level.
    if (temperature >= warningLevel) {
        pending = false;   // warmer again: the warning is dropped
        return;
    }
    // A mail that could not be handed over keeps the warning pending for the next reading.
    if (!setting(Keys::iceAlertEmail) ||
        mail.mail(message(false), AlertCommon::emailAddress(recipient))) {
        // Also reached with the mail setting off: the stage then counts as done, or it would stay
        // pending at every cold reading.
        sent = true;
        pending = false;
    }
    // Only recipient 1 has the text message; once it is on its way the stage is done.
    if (recipient == 1 && setting(Keys::iceAlertSMS)) {
        mail.sendSMS(message(false));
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
    // With these set, a rise to 5 and a new fall to 3 brings no fresh warning until the quiet
    // count has cleared them.
    warning_sent_1 = true;   // an alert also counts as the warning
    warning_sent_2 = true;
    bool &sent = recipient == 1 ? alert_sent_1 : alert_sent_2;
    if (!setting(Keys::iceAlertEmail) ||
        mail.mail(message(true), AlertCommon::emailAddress(recipient))) {
        sent = true;
        pending = false;
    }
    if (recipient == 1 && setting(Keys::iceAlertSMS)) {
        // The text message completes the stage even when the mail failed, so that mail is not
        // tried again.
        mail.sendSMS(message(true));
        sent = true;
        pending = false;
    }
}

void iceAlert::checkReading(const Reading &reading)
{
    if (reading.temperature.measured())
        check_temperature(reading.temperature.value);
}

void iceAlert::check_temperature(float t)
{
    const bool valid1 = AlertCommon::is_email_address_valid(1);
    const bool valid2 = AlertCommon::is_email_address_valid(2);
    // For a place that is not chosen the reading is ignored altogether: neither the old
    // temperature nor the timer moves.
    if (!AlertCommon::isLocationInSet(settings()->integerForKey(Keys::iceAlertLocationMenu),
                                      my_location))
        return;

    // Takes nine counted warm readings. The timer is not reset here, so the flags are cleared at
    // each reading until a fall below 4 sets it to 0.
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

    // Delivery has to come before the comparison, or a single cold reading would send at once.
    // With 5, 3.5 and 3 the second reading sets the warning pending and the third sends it; with
    // 4.2 as the third it is dropped.
    if (sending_warning_to_1)
        deliverWarning(1, t);
    if (sending_warning_to_2)
        deliverWarning(2, t);
    if (sending_alert_to_1)
        deliverAlert(1, t);
    if (sending_alert_to_2)
        deliverAlert(2, t);

    // The start value of -1000 keeps the first reading from counting as a fall, so starting in
    // frost announces nothing by itself.
    const float old = old_temperature_in_C;
    if (t < old) {
        if (t < warningLevel) {
            no_ice_timer = 0;
            // Only the step across the level counts: 4.0 to 3.9 does, 3.9 to 3.5 does not.
            if (old >= warningLevel && !warning_sent_1) {
                sending_warning_to_1 = valid1;
                sending_warning_to_2 = valid2;
            }
        }
        // A steep fall, say from 5 to 0.5, crosses both levels and sets both stages pending in the
        // same reading.
        if (t < alertLevel && old >= alertLevel && !alert_sent_1) {
            sending_alert_to_1 = valid1;
            sending_alert_to_2 = valid2;
            item_opened = false;   // a new announcement opens the item again
        }
    } else if (t > warningLevel) {
        // Counts readings above 4 that are not lower than the one before. A falling reading that
        // is still at 4 or more leaves the timer as it is.
        ++no_ice_timer;
    }
    old_temperature_in_C = t;
}
