/*
 * Builds the bytes of one plain-text mail from its fields. toBytes writes the headers, a blank
 * line and the body, which goes out as 7bit when it is ASCII in short lines and as
 * quoted-printable otherwise. The sender, recipient, subject and Message-ID pass through
 * headerText on the way. The static helpers keep no state and also serve callers that have no
 * message.
 */
#include "MailMessage.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimeZone>

namespace {
constexpr int maximumLine = 76;

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Quoted-printable (RFC 2045) of UTF-8 text, lines joined with lineEnd.
QByteArray quotedPrintable(const QString &text, const QByteArray &lineEnd)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const QStringList lines = text.split(u'\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QByteArray line = lines.at(l).toUtf8();
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = uchar(line.at(i));
            const bool last = i + 1 == line.size();
            QByteArray piece;
            // Printable bytes except '=' stay as they are. A blank that ends a line becomes =20,
            // since mail systems may strip it there. Other bytes are escaped one by one: é is C3
            // A9 in UTF-8 and gives =C3=A9.
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
                piece = QByteArray(1, char(c));
            else
                piece = QByteArray("=") + hex[c >> 4] + hex[c & 15];
            // 75 columns leave room for the '=' of the soft break, so no line passes 76. piece is
            // tested whole, so an escape is never split.
            if (column + piece.size() > maximumLine - 1) {
                out += '=' + lineEnd;   // soft line break
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
        if (l + 1 < lines.size())
            out += lineEnd;
    }
    return out;
}

QByteArray headerLine(const char *name, const QByteArray &value, const QByteArray &lineEnd)
{
    return QByteArray(name) + ": " + value + lineEnd;
}
}   // namespace

QString MailMessage::newMessageId(const QString &fromAddress)
{
    const qsizetype at = fromAddress.lastIndexOf(u'@');
    QString domain = at >= 0 ? fromAddress.mid(at + 1) : QString();
    // The part after the last '@' is tested behind a dummy name; a missing or unusable one gives
    // way to a name under the reserved .invalid domain.
    if (domain.isEmpty() || !isUsableAddress(QStringLiteral("x@") + domain))
        domain = QStringLiteral("nivostat.invalid");
    QRandomGenerator *random = QRandomGenerator::global();
    return QStringLiteral("%1.%2@%3")
        .arg(QDateTime::currentMSecsSinceEpoch(), 0, 36)
        .arg(random->generate64(), 0, 36)
        .arg(domain);
}

QString MailMessage::headerText(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    return clean;
}

// Rejects characters that could end an address or add a second one, such as '>' and ','. It is no
// full syntax check: "@" alone passes.
bool MailMessage::isUsableAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 254 || !address.contains(u'@'))
        return false;
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == u'<' || c == u'>' || c == u'"' ||
            c == u',' || c == u';' || c == u'(' || c == u')' || c == u'\\')
            return false;
    return true;
}

QByteArray MailMessage::encodeHeaderValue(const QString &value, int nameLength)
{
    const QString clean = headerText(value);
    // 998 is the longest line mail allows without its line end, and the 2 stands for ": ". A
    // Subject (7) may thus hold 989 plain characters.
    if (isPlainAscii(clean) && nameLength + 2 + clean.size() <= 998)
        return clean.toLatin1();
    // Encoded words of at most 75 characters, each holding whole UTF-8 characters.
    const QByteArray prefix = "=?UTF-8?B?";
    // With 10 characters of prefix and 2 of suffix, a full word has 72.
    constexpr int maximumBytes = 45;   // 60 base64 characters
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        // A surrogate pair is taken as one character, because its halves cannot be converted
        // alone.
        qsizetype length = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray character = clean.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + character.size() > maximumBytes) {
            words.append(prefix + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += character;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words.append(prefix + chunk.toBase64() + "?=");
    // Readers drop the white space between neighbouring encoded words, so folding adds no blanks
    // to the text.
    return words.join("\r\n ");
}

QByteArray MailMessage::toBytes(const QByteArray &lineEnd) const
{
    QByteArray out;
    const QDateTime when = date.isValid() ? date : QDateTime::currentDateTime();
    out += headerLine("Date", when.toString(Qt::RFC2822Date).toLatin1(), lineEnd);
    out += headerLine("From", headerText(from).toUtf8(), lineEnd);
    out += headerLine("To", headerText(to).toUtf8(), lineEnd);
    QByteArray subjectValue = encodeHeaderValue(subject, 7);
    subjectValue.replace("\r\n", lineEnd);
    out += headerLine("Subject", subjectValue, lineEnd);
    out += headerLine("Message-ID", '<' + headerText(messageId).toUtf8() + '>', lineEnd);
    out += headerLine("MIME-Version", "1.0", lineEnd);
    out += headerLine("Content-Type", "text/plain; charset=UTF-8", lineEnd);

    QString text = body;
    // CRLF goes first; the other way round, each would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    bool plain = true;
    // Tabs count as plain. One other control character, one non-ASCII character or one line over
    // 998 switches the whole body to quoted-printable.
    for (const QString &line : text.split(u'\n'))
        plain = plain && line.size() <= 998 && isPlainAscii(QString(line).replace(u'\t', u' '));
    if (plain) {
        out += headerLine("Content-Transfer-Encoding", "7bit", lineEnd);
        out += lineEnd;
        QByteArray bytes = text.toLatin1();
        bytes.replace("\n", lineEnd);
        out += bytes;
    } else {
        out += headerLine("Content-Transfer-Encoding", "quoted-printable", lineEnd);
        out += lineEnd;
        out += quotedPrintable(text, lineEnd);
    }
    if (!out.endsWith(lineEnd))
        out += lineEnd;
    return out;
}
