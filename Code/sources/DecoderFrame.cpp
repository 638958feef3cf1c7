/*
 * Picks values out of a decoder's text output by key. keyPosition finds the key, then numberWord
 * takes the word after it for leadingInt or leadingDouble, or quotedText takes the text between
 * the next quotes. Success is told by the return value; on failure decode_int and decode_float set
 * their result to 0, whereas decode_string leaves its own untouched. Apart from that lookup,
 * cutToUtf8Bytes and printableText limit and clean text.
 */
#include "DecoderFrame.h"
#include "DecoderOutputNormaliser.h"
#include "base/OMMiscLib.h"

#include <cmath>
#include <limits>

namespace {

const QString space = QStringLiteral(" ");
const QString quote = QStringLiteral("\"");

// The word between the first space at or after the key and the next space.
bool numberWord(const QString &output, const QString &key, QString *word)
{
    const qsizetype position = DecoderFrame::keyPosition(output, key);
    if (position < 0)
        return false;
    // The range runs from the key itself to the end of the output, so text before the key cannot
    // match.
    OMMiscLib::Range range{position, output.size() - position};
    const std::optional<QString> found =
        OMMiscLib::getStringWithLeftBound(space, space, output, output.size(), &range);
    if (!found)
        return false;
    *word = *found;
    return true;
}

qsizetype skipWhiteSpace(const QString &word)
{
    qsizetype i = 0;
    while (i < word.size() && word[i].isSpace())
        ++i;
    return i;
}

// Takes ASCII digits only, unlike QChar::isDigit, which accepts those of other scripts;
// leadingInt's subtraction of '0' depends on it.
qsizetype skipDigits(const QString &word, qsizetype i)
{
    while (i < word.size() && word[i] >= u'0' && word[i] <= u'9')
        ++i;
    return i;
}

}   // namespace

QString DecoderFrame::removeNewlines(const QString &text)
{
    DecoderOutputNormaliser normaliser(std::numeric_limits<qsizetype>::max());
    normaliser.append(text);
    return normaliser.text();
}

qsizetype DecoderFrame::keyPosition(const QString &output, const QString &key, qsizetype from)
{
    if (key.isEmpty() || from >= output.size())
        return -1;
    // The search starts at index 1 at the earliest, also for a negative from: "TEMP 5" does not
    // yield the key TEMP, " TEMP 5" yields 1.
    const qsizetype position = output.indexOf(key, std::max<qsizetype>(from, 1));
    // A key that starts at or beyond keyLimit is treated as absent.
    if (position < 0 || position >= DecoderOutputNormaliser::keyLimit)
        return -1;
    return position;
}

bool DecoderFrame::leadingDouble(const QString &word, double *value)
{
    const qsizetype start = skipWhiteSpace(word);
    qsizetype i = start;
    if (i < word.size() && (word[i] == u'-' || word[i] == u'+'))
        ++i;
    const qsizetype integerStart = i;
    i = skipDigits(word, i);
    bool digits = i > integerStart;
    if (i < word.size() && word[i] == u'.') {
        const qsizetype fractionStart = i + 1;
        const qsizetype fractionEnd = skipDigits(word, fractionStart);
        // A point needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
        if (digits || fractionEnd > fractionStart) {
            i = fractionEnd;
            digits = true;
        }
    }
    if (!digits)
        return false;
    // An exponent without digits is left out of the number: "3e2" gives 300, "3e+" gives 3.
    if (i < word.size() && (word[i] == u'e' || word[i] == u'E')) {
        qsizetype e = i + 1;
        if (e < word.size() && (word[e] == u'-' || word[e] == u'+'))
            ++e;
        const qsizetype exponentEnd = skipDigits(word, e);
        if (exponentEnd > e)
            i = exponentEnd;
    }
    const double number = QStringView(word).mid(start, i - start).toDouble();
    // Refuses numbers too large for a double, such as "1e999", and leaves *value as it was.
    if (!std::isfinite(number))
        return false;
    *value = number;
    return true;
}

// Reads the whole number at the start of a word and ignores the rest, so "12.7" gives 12. Without
// a digit it returns false and does not touch *value.
bool DecoderFrame::leadingInt(const QString &word, int *value)
{
    const qsizetype start = skipWhiteSpace(word);
    qsizetype i = start;
    bool negative = false;
    if (i < word.size() && (word[i] == u'-' || word[i] == u'+')) {
        negative = word[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    const qsizetype end = skipDigits(word, i);
    if (end == digitsStart)
        return false;
    // Out-of-range numbers saturate, as the platform's scanner does.
    qint64 number = 0;
    for (qsizetype d = digitsStart; d < end; ++d) {
        number = number * 10 + (word[d].unicode() - u'0');
        // Stopping here keeps number far inside qint64 however many digits follow. The limit is
        // one above the int maximum because -2147483648 is a valid int; a positive 2147483648 is
        // brought down by the clamp below.
        if (number > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    if (negative)
        number = -number;
    *value = int(std::clamp<qint64>(number, std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max()));
    return true;
}

bool DecoderFrame::decode_int(const QString &output, const QString &key, int *int_return)
{
    QString word;
    int value = 0;
    if (numberWord(output, key, &word) && leadingInt(word, &value)) {
        *int_return = value;
        return true;
    }
    *int_return = 0;
    return false;
}

bool DecoderFrame::decode_float(const QString &output, const QString &key, float *float_return)
{
    QString word;
    double value = 0;
    // A number can fit a double and still be too large for a float: 1e39 fails here and the result
    // is 0.
    if (numberWord(output, key, &word) && leadingDouble(word, &value) &&
        std::isfinite(float(value))) {
        *float_return = float(value);
        return true;
    }
    *float_return = 0;
    return false;
}

bool DecoderFrame::quotedText(const QString &output, qsizetype from, QString *text, qsizetype *end)
{
    // Also turns away the -1 that keyPosition gives for a missing key. *text and *end are written
    // only on success.
    if (from < 0 || from >= output.size())
        return false;
    OMMiscLib::Range range{from, output.size() - from};
    const std::optional<QString> found =
        OMMiscLib::getStringWithLeftBound(quote, quote, output, output.size(), &range);
    if (!found)
        return false;
    *text = *found;
    if (end)
        *end = range.location;
    return true;
}

QString DecoderFrame::cutToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    // A UTF-16 unit takes at most three bytes: a text this short needs no measuring.
    if (text.size() * 3 <= maxBytes)
        return text;
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return text;
    // A negative limit becomes 0 and gives an empty text.
    qsizetype length = std::max<qsizetype>(maxBytes, 0);
    // bytes[length] is the first byte to be dropped; if it continues a character, the cut moves
    // back to that character's lead byte. "aé" is 61 C3 A9: with a limit of 2 the cut meets A9,
    // moves to C3 and leaves "a".
    while (length > 0 && (uchar(bytes[length]) & 0xC0) == 0x80)
        --length;
    return QString::fromUtf8(bytes.constData(), length);
}

namespace {

// The end of the escape sequence starting with ESC at start: a control sequence (ESC [) runs to
// its final byte, a string command (OSC, DCS, PM, APC, SOS) to BEL or ESC \, any other to the
// character after ESC.
qsizetype escapeEnd(const QString &text, qsizetype start)
{
    qsizetype i = start + 1;
    if (i >= text.size())
        return i;
    const char16_t kind = text[i].unicode();
    ++i;
    if (kind == u'[') {
        // Skips the parameters up to the final byte, which the return steps over: in ESC "[31mHi"
        // the sequence ends after the m and "Hi" remains. min covers a sequence cut off by the end
        // of the text.
        while (i < text.size() && text[i].unicode() >= 0x20 && text[i].unicode() < 0x40)
            ++i;
        return std::min(i + 1, text.size());
    }
    if (kind == u']' || kind == u'P' || kind == u'^' || kind == u'_' || kind == u'X') {
        // A string command with no terminator takes the rest of the text with it.
        while (i < text.size()) {
            const char16_t c = text[i].unicode();
            if (c == 0x07)
                return i + 1;
            if (c == 0x1B)
                return std::min(i + 2, text.size());
            ++i;
        }
    }
    return i;
}

}   // namespace

QString DecoderFrame::printableText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == 0x1B) {
            // One less than the end, because the loop's own ++i then lands on the first character
            // after the sequence.
            i = escapeEnd(text, i) - 1;
        } else if (u == u'\t') {
            clean.append(u' ');
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Both halves of a pair are kept together and passed over at once; a lone half falls
            // through and is dropped.
            clean.append(c);
            clean.append(text[++i]);
        } else if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0) && !c.isSurrogate() &&
                   u != 0xFFFE && u != 0xFFFF) {
            clean.append(c);
        }
    }
    return clean;
}

bool DecoderFrame::decode_string(const QString &output, const QString &key, QString *string_return)
{
    const qsizetype position = keyPosition(output, key);
    if (position < 0)
        return false;
    return quotedText(output, position, string_return, nullptr);
}
