#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

// One plain-text e-mail as it goes on the wire: the headers of a standard Internet message
// (non-ASCII text as encoded words), the body in UTF-8. The texts come from outside (rule and
// place names, decoder output), so a line break in them never reaches a header.
class MailMessage final
{
public:
    QString from;
    QString to;
    QString subject;
    QString body;
    QDateTime date;
    QString messageId;   // without the angle brackets

    // A new Message-ID at the sender's domain.
    static QString newMessageId(const QString &fromAddress);
    // CR, LF and other control characters become spaces.
    static QString headerText(const QString &text);
    // True for an address that can stand in an SMTP envelope and a header as it is.
    static bool isUsableAddress(const QString &address);
    // RFC 2047 encoded words (UTF-8, base64) for a header value that needs them, folded.
    static QByteArray encodeHeaderValue(const QString &value, int nameLength);

    // lineEnd "\r\n" for SMTP, "\n" for a local sendmail.
    QByteArray toBytes(const QByteArray &lineEnd = "\r\n") const;
};
