#include "ConditionsAlert.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "settings/SettingsStore.h"

ConditionsAlert::ConditionsAlert(int locationIndex, const char *settingsPrefix,
                                 AlertChannels &alertChannels, const AlertHost &alertHost,
                                 AlertMail &alertMail)
    : channels(alertChannels), host(alertHost), mail(alertMail), my_location(locationIndex),
      prefix(settingsPrefix)
{}

QString ConditionsAlert::setting(const char *suffix) const
{
    return SettingsStore::sharedInstance()->stringForKey(QString::fromLatin1(prefix) +
                                                         QString::fromLatin1(suffix));
}

bool ConditionsAlert::flag(const char *suffix) const
{
    return SettingsStore::sharedInstance()->boolForKey(QString::fromLatin1(prefix) +
                                                       QString::fromLatin1(suffix));
}

bool ConditionsAlert::isWatched() const
{
    return AlertCommon::isLocationInSet(
        SettingsStore::sharedInstance()->integerForKey(QString::fromLatin1(prefix) +
                                                       QStringLiteral("LocationMenu")),
        my_location);
}

void ConditionsAlert::countReading(bool matched)
{
    if (!matched) {
        ++not_in_alert_count;
        return;
    }
    if (not_in_alert_count > AlertCommon::hysteresisLimit) {
        sendSMS();
        send_email();
        run_script();
    }
    not_in_alert_count = 0;
}

void ConditionsAlert::sendSMS()
{
    if (!flag("SMS"))
        return;
    const QString message = NivoFormat::format(
        smsFormat(), {AlertCommon::locationName(my_location), host.currentConditions(my_location),
                      AlertCommon::timeNow(QStringLiteral("%H:%M:%S"))});
    logEntry(NivoFormat::format(smsLogFormat(), {SettingsStore::sharedInstance()->stringForKey(
                                                    QStringLiteral("SMSTelNumber"))}));
    channels.sendSMS(AlertCommon::oneLine(message));
}

void ConditionsAlert::send_email()
{
    if (!flag("Email"))
        return;
    for (int which = 1; which <= 2; ++which) {
        if (AlertCommon::is_email_address_valid(which))
            mailTo(AlertCommon::emailAddress(which));   // not retried: the next spell will tell
    }
}

void ConditionsAlert::run_script()
{
    if (!flag("Launch"))
        return;
    const QString path = setting("LaunchPath");
    if (!path.isEmpty())
        channels.openItem(path);
}
