/*
 * Turns an AlertMessage into a finished mail or text message: each text key is localized, its
 * places are filled from the message's lists, and the result goes to the channels. The body,
 * subject and both possible log lines are built before the mail is handed over, because its
 * outcome may arrive when the message is long gone. Text messages get one log line, written before
 * sending.
 */
#include "AlertMail.h"
#include "AlertChannels.h"
#include "AlertCommon.h"
#include "AlertHost.h"
#include "AlertText.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

AlertMail::AlertMail(AlertChannels &alertChannels, const AlertHost &alertHost)
    : channels(alertChannels), host(alertHost)
{}

QString AlertMail::userText()
{
    return SettingsStore::sharedInstance()->stringForKey(Keys::UserText);
}

bool AlertMail::inFahrenheit() const
{
    // With location 1 not loaded the answer is false, and mails use the ordinary body.
    const NivoDataManager *first = host.alertDataManager(0);
    return first && first->get_units(SelectorTemperature) != 0;
}

bool AlertMail::deliver(const QString &body, const QString &subject, const QString &address,
                        const QString &sentLog, const QString &failedLog)
{
    // The outcome is logged when the server has answered; a mail that cannot go at all is
    // logged at once.
    const bool handedOver =
        channels.sendMail(body, subject, address, [sentLog, failedLog](bool accepted) {
            // This may run after mail() has returned, so the lambda owns copies of both lines and
            // uses nothing of this object.
            if (accepted)
                logEntry(sentLog);
            else
                logError(failedLog);
        });
    if (!handedOver)
        logError(failedLog);
    return handedOver;
}

bool AlertMail::mail(const AlertMessage &message, const QString &address)
{
    // The pointer is followed unchecked: a message must have its text set before it is sent.
    const AlertText &text = *message.text;
    const char *body = message.fahrenheit && text.bodyFahrenheit ? text.bodyFahrenheit : text.body;
    const QString subject = message.subject.isEmpty()
                                ? L(text.subject)
                                : NivoFormat::format(L(text.subject), message.subject);
    QVariantList logArguments = message.log;
    // Appended to a copy, so the second recipient's log line does not also carry the first
    // address.
    logArguments.append(address);
    return deliver(NivoFormat::format(L(body), message.body), subject, address,
                   NivoFormat::format(L(text.mailSent), logArguments),
                   NivoFormat::format(L(text.mailFailed), logArguments));
}

void AlertMail::mailRecipients(const AlertMessage &message)
{
    for (int which = 1; which <= 2; ++which) {
        if (AlertCommon::is_email_address_valid(which))
            mail(message, AlertCommon::emailAddress(which));
    }
}

void AlertMail::sendSMS(const AlertMessage &message)
{
    const QString text = NivoFormat::format(L(message.text->sms), message.sms);
    QVariantList logArguments = message.log;
    logArguments.append(SettingsStore::sharedInstance()->stringForKey(Keys::SMSTelNumber));
    logEntry(NivoFormat::format(L(message.text->smsLog), logArguments));
    // Flattened after the places are filled, so line breaks that came in with a name or the
    // conditions are caught too.
    channels.sendSMS(AlertCommon::oneLine(text));
}
