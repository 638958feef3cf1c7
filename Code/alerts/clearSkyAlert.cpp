/*
 * Looks for a clear sky in the readings of one place and supplies what the alert sends.
 * checkReading passes the conditions text to check_clear_sky, which joins the word match and the
 * time window into one yes or no for the base class's countReading. Both menus are read from the
 * settings at each check of a watched place, so a changed choice applies from the next reading.
 */
#include "clearSkyAlert.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertMail.h"
#include "AlertText.h"
#include "base/LogManager.h"
#include "datastore/Reading.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
const AlertText clearSkyTexts{
    "Nivo ***CLEAR SKY ALERT***",
    "clear1",
    nullptr,
    "***Clear Sky Alert*** Email sent to %@ with no error.",
    "***Email: Couldn't send Clear Sky Alert to %@***. Mail failure.",
    "Alert from Nivo. ***Clear Sky Alert*** Clear sky alert for %@ triggered! Currently: %@. "
    "Posted at %@.",
    "Sending Clear Sky Alert SMS to %@.",
};
}   // namespace

clearSkyAlert::clearSkyAlert(int locationIndex, AlertChannels &alertChannels,
                             const AlertHost &alertHost, AlertMail &alertMail)
    : ConditionsAlert(locationIndex, Keys::skyAlertKeys, alertChannels, alertHost, alertMail)
{}

bool clearSkyAlert::isInTimeWindow(qint64 timeMenu, int hour)
{
    switch (timeMenu) {
    case 0:
        // Whole hours are compared and both ends belong to the day: 18:59 has hour 18 and is still
        // day, 19:00 is night.
        return hour >= 6 && hour <= 18;
    case 1:
        return hour < 6 || hour > 18;
    case 2:
        return true;
    default:
        return false;
    }
}

void clearSkyAlert::checkReading(const Reading &reading)
{
    check_clear_sky(reading.conditions);
}

void clearSkyAlert::check_clear_sky(const QString &conditions)
{
    const int hour = AlertCommon::now().time().hour();
    if (!isWatched())
        return;
    const bool inWindow = isInTimeWindow(
        SettingsStore::sharedInstance()->integerForKey(Keys::skyAlertTriggerTimeMenu), hour);
    // A clear sky outside the window counts as a reading without a match.
    countReading(check_trigger(conditions) && inWindow);
}

bool clearSkyAlert::check_trigger(const QString &conditions) const
{
    const auto has = [&conditions](const char *word) {
        return conditions.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    switch (SettingsStore::sharedInstance()->integerForKey(Keys::skyAlertTriggerMenu)) {
    case 0:
        // Words are found anywhere in the text and in either case, so "Mostly Sunny" matches
        // through "sunny".
        return has("clear") || has("sunny") || has("fair");
    case 1:
        // The wider choice: "Partly Cloudy" matches here but not under menu value 0.
        return has("partly cloudy") || has("clear") || has("sunny") || has("fair");
    default:
        NSLog(QStringLiteral("clear_sky:check_trigger - hit default in switch - internal error, "
                             "please report this to Osmerk"));
        return false;
    }
}

AlertMessage clearSkyAlert::message() const
{
    const QString place = AlertCommon::locationName(my_location);
    AlertMessage message;
    // The message keeps a pointer to the texts, which is fine because clearSkyTexts lives as long
    // as the program.
    message.text = &clearSkyTexts;
    message.body = {place, AlertCommon::timeNow(QStringLiteral("%H:%M:%S %d-%b-%y")),
                    host.currentConditions(my_location), AlertMail::userText()};
    // The order has to follow the placeholders of the posted text: place, conditions, time.
    message.sms = {place, host.currentConditions(my_location),
                   AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))};
    return message;
}
