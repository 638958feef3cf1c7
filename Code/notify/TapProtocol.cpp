/*
 * Builds the byte sequences of the paging dialogue and makes them readable for the log. A text
 * passes through plainText and transactionFields to blockFields, which limits its length, and
 * block then adds the frame and the checksum. The functions keep no state between calls.
 */
#include "TapProtocol.h"

namespace TapProtocol {

namespace {
// Accents dropped, characters outside ASCII as "?"; control characters kept or made spaces.
QByteArray ascii(const QString &text, bool keepControls)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // The decomposition splits a letter such as é into e and a separate accent, which the next
    // test drops.
    for (const QChar c : text.normalized(QString::NormalizationForm_KD)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // A character outside the 16-bit range comes as two surrogates; only the high one gives a
        // "?", so it is replaced once.
        const char16_t code = c.unicode();
        if (!keepControls && (code < 0x20 || code == 0x7f))
            bytes.append(' ');
        else if (code < 0x80)
            bytes.append(char(code));
        else if (!c.isLowSurrogate())
            bytes.append('?');
    }
    return bytes;
}
}   // namespace

QString plainText(const QString &text)
{
    return QString::fromLatin1(ascii(text, false));
}

QString transactionFields(const QString &pagerId, const QString &text)
{
    return plainText(pagerId) + QChar(CR) + plainText(text) + QChar(CR);
}

QByteArray blockFields(const QString &fields, bool *cut)
{
    QByteArray bytes = ascii(fields, true);
    const bool tooLong = bytes.size() > maximumFields;
    if (tooLong) {
        // One byte is given up so that the last field still ends with its CR: 300 bytes become 249
        // and the CR.
        bytes.truncate(maximumFields - 1);
        bytes.append(CR);
    }
    if (cut)
        *cut = tooLong;
    return bytes;
}

QByteArray checksum(const QByteArray &bytes)
{
    int sum = 0;
    for (const char byte : bytes)
        sum += static_cast<signed char>(byte);
    QByteArray text(3, '0');
    // STX, "A", ETX add up to 2 + 65 + 3 = 70, hex 46, which gives "046". Digits above 9 continue
    // in ASCII, from ":" for 10 to "?" for 15.
    text[0] = char('0' + ((sum >> 8) & 0xf));
    text[1] = char('0' + ((sum >> 4) & 0xf));
    text[2] = char('0' + (sum & 0xf));
    return text;
}

QByteArray block(const QByteArray &fields)
{
    QByteArray bytes;
    bytes.reserve(fields.size() + 6);
    bytes.append(STX);
    bytes.append(fields);
    bytes.append(ETX);
    bytes.append(checksum(bytes));
    bytes.append(CR);
    return bytes;
}

QString printable(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        switch (code) {
        case '\t':
            text.append(QLatin1String("\\t"));
            break;
        case '\n':
            text.append(QLatin1String("\\n"));
            break;
        case '\r':
            text.append(QLatin1String("\\r"));
            break;
        case 0x1b:
            text.append(QLatin1String("\\e"));
            break;
        default:
            if (code >= 0x20 && code < 0x7f)
                text.append(QChar(code));
            else
                text.append(QStringLiteral("\\%1").arg(code, 3, 8, QLatin1Char('0')));
        }
    }
    return text;
}

}   // namespace TapProtocol
