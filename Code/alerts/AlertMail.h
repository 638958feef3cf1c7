#pragma once
#include <QString>

class AlertChannels;
class AlertHost;
struct AlertMessage;

// Sends what an alert says to send: its mail built from the message's texts (AlertTexts), handed
// to the mail channel for one recipient, its outcome logged in one line once it is known; its
// text message with a log line. The bool results say whether the mail was handed over.
class AlertMail final
{
public:
    AlertMail(AlertChannels &channels, const AlertHost &host);

    bool mail(const AlertMessage &message, const QString &address);
    // The same to recipient 1 and then recipient 2, each when valid; not tried again.
    void mailRecipients(const AlertMessage &message);
    void sendSMS(const AlertMessage &message);

    // The person's own text (UserText) that alert mails end with.
    static QString userText();
    // The person reads degrees F: location 1's units are theirs everywhere.
    bool inFahrenheit() const;

private:
    bool deliver(const QString &body, const QString &subject, const QString &address,
                 const QString &sentLog, const QString &failedLog);

    AlertChannels &channels;
    const AlertHost &host;
};
