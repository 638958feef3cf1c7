/*
 * Reads and checks the mail setup, stopping at the first problem with a text for the user. The
 * sender is checked first because both transports need it; sendmail then returns early, so the
 * server settings are read for SMTP alone. The result is built in a local and copied to out on
 * success, so a refused read leaves out untouched.
 */
#include "MailTransportSettings.h"
#include "MailMessage.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QUrl>

bool MailTransportSettings::read(const SettingsStore &settings, MailTransportSettings *out,
                                 QString *problem)
{
    MailTransportSettings result;
    const QString transport = settings.stringForKey(Keys::mailTransport).trimmed();
    QString from = settings.stringForKey(Keys::SMTPFrom).trimmed();
    if (from.isEmpty())
        from = settings.stringForKey(Keys::Email1).trimmed();
    if (!MailMessage::isUsableAddress(from)) {
        *problem = from.isEmpty() ? QStringLiteral("E-mail is not set up: set SMTPFrom (or Email1) "
                                                   "to the address mail is sent from.")
                                  : QStringLiteral("E-mail is not set up: the sender address in "
                                                   "SMTPFrom (or Email1) is not a usable address.");
        return false;
    }
    result.from = from;
    if (transport.compare(QLatin1String("sendmail"), Qt::CaseInsensitive) == 0) {
        result.transport = Transport::Sendmail;
        const QString seam = qEnvironmentVariable("NIVO_SENDMAIL");
        result.sendmailPath = seam.isEmpty() ? QString::fromLatin1(sendmailDefaultPath) : seam;
        *out = result;
        return true;
    }
    // compare gives 0 for equal, so this refuses any word but smtp, in whatever case. An empty
    // setting passes and means SMTP.
    if (!transport.isEmpty() && transport.compare(QLatin1String("smtp"), Qt::CaseInsensitive)) {
        *problem = QStringLiteral("E-mail is not set up: set mailTransport to \"smtp\" or "
                                  "\"sendmail\" (it is \"%1\").")
                       .arg(MailMessage::headerText(transport));
        return false;
    }
    result.server = settings.stringForKey(Keys::SMTPServer).trimmed();
    const QString scheme = QUrl(result.server).scheme().toLower();
    if (result.server.isEmpty()) {
        *problem = QStringLiteral("E-mail is not set up: set SMTPServer (for example "
                                  "smtp://mail.example.org:587), or set mailTransport to "
                                  "\"sendmail\".");
        return false;
    }
    if (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")) {
        *problem = QStringLiteral("E-mail is not set up: SMTPServer must begin with smtp:// or "
                                  "smtps://.");
        return false;
    }
    if (!QUrl(result.server).userInfo().isEmpty()) {
        // A password there would sit in the settings file.
        *problem = QStringLiteral("E-mail is not set up: SMTPServer must not hold a login; put "
                                  "the user in SMTPUser and store the password with \"nivostat "
                                  "password smtp\".");
        return false;
    }
    // MailManager's prepare asks for a password only when this is not empty. Trimming makes a
    // setting of nothing but spaces count as no login.
    result.user = settings.stringForKey(Keys::SMTPUser).trimmed();
    result.allowPlain = settings.boolForKey(Keys::SMTPAllowPlain);
    result.caFile = qEnvironmentVariable("NIVO_MAIL_CA_FILE");
    *out = result;
    return true;
}
