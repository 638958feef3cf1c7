#pragma once
#include <QString>

class SettingsStore;

// How mail leaves the machine, read from the settings when a message is sent: SMTP through a
// server (the password from the secret store) or the local sendmail.
struct MailTransportSettings
{
    enum class Transport
    {
        Smtp,
        Sendmail
    };

    static constexpr const char *sendmailDefaultPath = "/usr/sbin/sendmail";

    Transport transport = Transport::Smtp;
    QString server;   // smtp://host:port or smtps://host:port
    QString user;     // empty: no login
    QString from;
    bool allowPlain = false;
    QString caFile;         // NIVO_MAIL_CA_FILE: the certificates to trust instead of the system's
    QString sendmailPath;   // NIVO_SENDMAIL, else /usr/sbin/sendmail

    // False with *problem, one line naming the setting to set, when the transport is not set up.
    static bool read(const SettingsStore &settings, MailTransportSettings *out, QString *problem);
};
