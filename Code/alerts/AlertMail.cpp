#include "AlertMail.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
QString userText()
{
    return SettingsStore::sharedInstance()->stringForKey(Keys::UserText);
}
}   // namespace

AlertMail::AlertMail(AlertChannels &alertChannels, const AlertHost &alertHost)
    : channels(alertChannels), host(alertHost)
{}

bool AlertMail::deliver(const QString &body, const QString &subject, const QString &address,
                        const QString &sentLog, const QString &failedLog)
{
    // The outcome is logged when the server has answered; a mail that cannot go at all is
    // logged at once.
    const bool handedOver =
        channels.sendMail(body, subject, address, [sentLog, failedLog](bool accepted) {
            if (accepted)
                logEntry(sentLog);
            else
                logError(failedLog);
        });
    if (!handedOver)
        logError(failedLog);
    return handedOver;
}

bool AlertMail::iceMail(const QString &address, int where, bool alert)
{
    // The units of location 1 are the person's units everywhere.
    const NivoDataManager *first = host.alertDataManager(0);
    const bool celsius = !first || first->get_units(SelectorTemperature) == 0;
    const NivoDataManager *place = host.alertDataManager(where);
    const double temperature = place ? place->get_current_temperature_in_units(celsius ? 0 : 1) : 0;
    const char *key = alert ? (celsius ? "ice3" : "ice4") : (celsius ? "ice1" : "ice2");
    const QString body =
        NivoFormat::format(L(key), {AlertCommon::locationName(where), temperature, userText()});
    if (alert) {
        return deliver(
            body, L("Nivo ***ICE ALERT***"), address,
            NivoFormat::format(L("***Ice Alert*** Email sent to %@ with no error."), {address}),
            NivoFormat::format(L("***Email: Couldn't send Ice Alert to %@***. Mail failure."),
                               {address}));
    }
    return deliver(
        body, L("Nivo ***Ice Warning***"), address,
        NivoFormat::format(L("***Ice Warning*** Email sent to %@ with no error."), {address}),
        NivoFormat::format(L("***Email: Couldn't send Ice Warning to %@***. Mail failure."),
                           {address}));
}

bool AlertMail::ice_email_warning(const QString &address, int where)
{
    return iceMail(address, where, false);
}

bool AlertMail::ice_email_alert(const QString &address, int where)
{
    return iceMail(address, where, true);
}

bool AlertMail::rain_email_alert(const QString &address, int where)
{
    const QString body = NivoFormat::format(
        L("rain1"), {AlertCommon::locationName(where), host.currentConditions(where), userText()});
    return deliver(
        body, L("Nivo ***RAIN ALERT***"), address,
        NivoFormat::format(L("***Rain Alert*** Email sent to %@ with no error."), {address}),
        NivoFormat::format(L("***Email: Couldn't send Rain Alert to %@***. Mail failure."),
                           {address}));
}

bool AlertMail::clear_sky_email_alert(const QString &address, int where)
{
    const QString body =
        NivoFormat::format(L("clear1"), {AlertCommon::locationName(where),
                                         AlertCommon::timeNow(QStringLiteral("%H:%M:%S %d-%b-%y")),
                                         host.currentConditions(where), userText()});
    return deliver(
        body, L("Nivo ***CLEAR SKY ALERT***"), address,
        NivoFormat::format(L("***Clear Sky Alert*** Email sent to %@ with no error."), {address}),
        NivoFormat::format(L("***Email: Couldn't send Clear Sky Alert to %@***. Mail failure."),
                           {address}));
}

bool AlertMail::mailCustomAlert(const QString &address, int where, const QString &text,
                                const QString &alertName, bool test)
{
    const QVariantList bodyArguments{AlertCommon::locationName(where), text, userText()};
    // The rule name is the person's text: in the subject it stays on the one header line.
    const QVariantList nameArguments{AlertCommon::oneLine(alertName)};
    const QVariantList logArguments{alertName, address};
    if (test) {
        return deliver(
            NivoFormat::format(L("Test Message from Nivo.\n\n***Custom Alert Test for %@***\n\n"
                                 "%@\n\nUser Text: %@\n\n<END TEST>"),
                               bodyArguments),
            NivoFormat::format(L("***Nivo '%@' Test***"), nameArguments), address,
            NivoFormat::format(L("***Custom Alert '%@'*** Test email sent to %@ with no error."),
                               logArguments),
            NivoFormat::format(
                L("***Email: Couldn't send Custom Alert test email '%@' to %@***. Mail failure."),
                logArguments));
    }
    return deliver(
        NivoFormat::format(L("Message from Nivo.\n\n***Custom Alert for %@***\n\n%@\n\n"
                             "User Text: %@\n<END MESSAGE>"),
                           bodyArguments),
        NivoFormat::format(L("***Nivo '%@' ALERT***"), nameArguments), address,
        NivoFormat::format(L("***Custom Alert '%@'*** Email sent to %@ with no error."),
                           logArguments),
        NivoFormat::format(L("***Email: Couldn't send Custom Alert '%@' to %@***. Mail failure."),
                           logArguments));
}

void AlertMail::mailCustomAlerts(int where, const QString &text, const QString &alertName,
                                 bool test)
{
    for (int which = 1; which <= 2; ++which) {
        if (AlertCommon::is_email_address_valid(which))
            mailCustomAlert(AlertCommon::emailAddress(which), where, text, alertName, test);
    }
}
