/*
 * Fills printf-style and strftime-style patterns from Qt values and makes text fit for labels that
 * treat an ampersand as a mnemonic. format walks its pattern once, copying plain text and taking
 * the next argument for each directive it knows; numbers go through snprintf, texts are cut and
 * padded here. A directive that is unknown or has no argument left appears as written, so a bad
 * pattern shows in the output. formatDate works in the same way on the fields of one date, with
 * English names whatever the locale. Nothing is kept between calls.
 */
#include "NivoFormat.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <cstdio>

namespace {
bool numberFromVariant(const QVariant &value, double *number)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        *number = value.toBool() ? 1.0 : 0.0;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        *number = value.toDouble();
        return true;
    case QMetaType::QString: {
        // A text counts as a number only if all of it reads as one: " 42 " does, "42 kg" does not,
        // and format then shows it as text.
        bool ok = false;
        *number = value.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

QString printfNumber(const QByteArray &directive, double value, char conversion)
{
    char buffer[512];
    int written = 0;
    if (conversion == 'd' || conversion == 'i' || conversion == 'u' || conversion == 'x' ||
        conversion == 'X' || conversion == 'o' || conversion == 'c') {
        // Converting a double outside the range of long long is undefined, so the value is first
        // held just inside it; infinities and NaN become 0.
        const double clamped = std::isfinite(value) ? std::clamp(value, -9.2e18, 9.2e18) : 0.0;
        const long long whole = static_cast<long long>(clamped);
        if (conversion == 'c') {
            // Zero, negative values and those past the last Unicode code point show as a question
            // mark.
            const char32_t code = char32_t(whole > 0 && whole < 0x110000 ? whole : u'?');
            return QString::fromUcs4(&code, 1);
        }
        // format leaves the pattern's own length letters out, and "ll" is put in to match the type
        // passed: "%5d" becomes "%5lld". A mismatch would make snprintf read the argument wrongly.
        QByteArray full = directive + "ll" + conversion;
        if (conversion == 'd' || conversion == 'i')
            written = std::snprintf(buffer, sizeof buffer, full.constData(), whole);
        else
            written = std::snprintf(buffer, sizeof buffer, full.constData(),
                                    static_cast<unsigned long long>(whole));
    } else {
        // A double needs no length letter.
        const QByteArray full = directive + conversion;
        written = std::snprintf(buffer, sizeof buffer, full.constData(), value);
    }
    if (written < 0)
        return {};
    // snprintf returns the length it wanted, not what it stored: for "%600d" it returns 600 while
    // the buffer holds 511 characters, so the smaller number is taken.
    return QString::fromLatin1(buffer, std::min<int>(written, int(sizeof buffer) - 1));
}

QString padText(const QString &text, int width, bool left)
{
    // Width is a minimum, so a longer text passes uncut.
    if (width <= text.size())
        return text;
    const QString padding(width - text.size(), u' ');
    return left ? text + padding : padding + text;
}
}   // namespace

QString NivoFormat::format(const QString &fmt, const QVariantList &arguments)
{
    QString out;
    out.reserve(fmt.size() + 16);
    qsizetype argument = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        const qsizetype start = i;
        qsizetype j = i + 1;
        // A doubled percent sign prints one and uses up no argument.
        if (j < n && fmt[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        QByteArray directive = "%";
        bool leftAlign = false;
        // The flags are collected for snprintf; texts, which are padded here, heed the minus
        // alone.
        while (j < n && QStringView(u"-+ 0#").contains(fmt[j])) {
            leftAlign = leftAlign || fmt[j] == u'-';
            directive += char(fmt[j].unicode());
            ++j;
        }
        int width = 0;
        // Stops once the width reaches 1000, which keeps the number small. In "%12345d" the 5 is
        // then taken for the conversion, is unknown, and the directive is shown as written.
        while (j < n && fmt[j].isDigit() && width < 1000) {
            width = width * 10 + fmt[j].digitValue();
            directive += char(fmt[j].unicode());
            ++j;
        }
        // -1 means no precision was given; a dot without digits means 0, as in printf.
        int precision = -1;
        if (j < n && fmt[j] == u'.') {
            precision = 0;
            directive += '.';
            ++j;
            while (j < n && fmt[j].isDigit() && precision < 100) {
                precision = precision * 10 + fmt[j].digitValue();
                directive += char(fmt[j].unicode());
                ++j;
            }
        }
        // Length letters are skipped, because the type comes from the QVariant and not from the
        // pattern.
        while (j < n && QStringView(u"hlqLjzt").contains(fmt[j]))
            ++j;
        // The pattern ended inside a directive: the rest is shown as it stands.
        if (j >= n) {
            out += fmt.mid(start);
            break;
        }
        const QChar conversion = fmt[j];
        const QString written = fmt.mid(start, j - start + 1);
        i = j;
        const bool known = QStringView(u"@sdiuxXocfFeEgG").contains(conversion);
        // An unknown conversion takes no argument, so those after it still get the right ones.
        if (!known) {
            out += written;
            continue;
        }
        // With 3 as the only argument, "%d of %d" gives "3 of %d".
        if (argument >= arguments.size()) {
            out += written;
            continue;
        }
        const QVariant value = arguments.at(argument++);
        if (conversion == u'@' || conversion == u's') {
            QString text = value.toString();
            // Precision cuts before width pads: "%5.3s" turns "Monday" into two spaces and "Mon".
            if (precision >= 0)
                text.truncate(precision);
            out += padText(text, width, leftAlign);
            continue;
        }
        double number = 0;
        // An argument that is no number is shown as its text in the same width, and its place in
        // the list is used up.
        if (!numberFromVariant(value, &number)) {
            out += padText(value.toString(), width, leftAlign);
            continue;
        }
        out += printfNumber(directive, number, char(conversion.unicode()));
    }
    return out;
}

QString NivoFormat::formatDate(const QString &fmt, const QDateTime &dateTime)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString out;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A percent sign at the very end has no letter after it and is copied.
        if (fmt[i] != u'%' || i + 1 >= n) {
            out += fmt[i];
            continue;
        }
        const QChar c = fmt[++i];
        switch (c.unicode()) {
        case 'a':
            out += english.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            break;
        case 'A':
            out += english.dayName(date.dayOfWeek(), QLocale::LongFormat);
            break;
        case 'b':
        case 'h':
            out += english.monthName(date.month(), QLocale::ShortFormat);
            break;
        case 'B':
            out += english.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'c':
            // The patterns passed on by this and the other combined forms hold only simple fields,
            // so the recursion ends one level down.
            out += formatDate(QStringLiteral("%a %b %e %H:%M:%S %Y"), dateTime);
            break;
        case 'd':
            out += two(date.day());
            break;
        case 'e':
            out += QString::number(date.day()).rightJustified(2, u' ');
            break;
        case 'H':
            out += two(time.hour());
            break;
        case 'I':
            // Hours 0 and 12 both show as 12, and 13 shows as 01.
            out += two(time.hour() % 12 == 0 ? 12 : time.hour() % 12);
            break;
        case 'j':
            out += QString::number(date.dayOfYear()).rightJustified(3, u'0');
            break;
        case 'm':
            out += two(date.month());
            break;
        case 'M':
            out += two(time.minute());
            break;
        case 'p':
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case 'S':
            out += two(time.second());
            break;
        case 'y':
            out += two(date.year() % 100);
            break;
        case 'Y':
            out += QString::number(date.year());
            break;
        case 'Z':
            out += dateTime.timeZoneAbbreviation();
            break;
        case 'z': {
            // The offset is in minutes, and its sign is written apart from the digits so that it
            // survives when the hours are 0: -30 gives "-0030" and -210 gives "-0330".
            const int offset = dateTime.offsetFromUtc() / 60;
            out += offset < 0 ? u'-' : u'+';
            out += two(std::abs(offset) / 60) + two(std::abs(offset) % 60);
            break;
        }
        case 'x':
            out += formatDate(QStringLiteral("%m/%d/%y"), dateTime);
            break;
        case 'X':
            out += formatDate(QStringLiteral("%H:%M:%S"), dateTime);
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case '%':
            out += u'%';
            break;
        default:
            // Unknown letters keep their percent sign.
            out += u'%';
            out += c;
        }
    }
    return out;
}

QString NivoFormat::mnemonicSafe(const QString &text)
{
    QString safe = text;
    // Where Qt underlines the letter after a single ampersand, a doubled one shows as itself:
    // "R&D" becomes "R&&D". Apply it once, as a second pass would double the signs again.
    return safe.replace(u'&', QStringLiteral("&&"));
}
