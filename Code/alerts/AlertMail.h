#pragma once
#include <QString>

class AlertChannels;
class AlertHost;

// The alerts' e-mails: each one built from its texts, handed to the mail channel for one
// recipient, and its outcome logged in one line once it is known. The bool results say whether
// the message was handed over.
class AlertMail final
{
public:
    AlertMail(AlertChannels &channels, const AlertHost &host);

    bool ice_email_warning(const QString &address, int where);
    bool ice_email_alert(const QString &address, int where);
    bool rain_email_alert(const QString &address, int where);
    bool clear_sky_email_alert(const QString &address, int where);
    // A rule's mail (its text already filled in) to one address; test marks the tester's mail.
    bool mailCustomAlert(const QString &address, int where, const QString &text,
                         const QString &alertName, bool test);
    // The same to recipient 1 and then recipient 2, each when valid.
    void mailCustomAlerts(int where, const QString &text, const QString &alertName, bool test);

private:
    bool iceMail(const QString &address, int where, bool alert);
    bool deliver(const QString &body, const QString &subject, const QString &address,
                 const QString &sentLog, const QString &failedLog);

    AlertChannels &channels;
    const AlertHost &host;
};
