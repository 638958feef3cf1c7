#include "FastMonthWriter.h"

#include "SeventeenDigits.h"
#include "base/NivoTime.h"
#include "base/PlistTree.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using std::string_view;

constexpr string_view prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\">\n";
constexpr string_view epilog = "</plist>\n";
constexpr qint64 appleEpoch = 978307200;   // 2001-01-01 in Unix seconds

// The output, grown by doubling; its bytes are written in place.
class XmlBuffer final
{
public:
    explicit XmlBuffer(qsizetype capacity) { bytes.resize(std::max<qsizetype>(capacity, 4096)); }

    // Room for n more bytes at the returned position; advance() says how many were used.
    char *room(qsizetype n)
    {
        if (used + n > bytes.size())
            bytes.resize(std::max(bytes.size() * 2, used + n));
        return bytes.data() + used;
    }
    void advance(qsizetype n) { used += n; }
    void append(const char *text, qsizetype n)
    {
        std::memcpy(room(n), text, size_t(n));
        used += n;
    }
    void append(string_view text) { append(text.data(), qsizetype(text.size())); }
    void append(char c) { *room(1) = c, ++used; }
    void tabs(int depth)
    {
        char *to = room(std::max(depth, 8));
        if (depth <= 8)
            std::memcpy(to, "\t\t\t\t\t\t\t\t", 8);   // a fixed copy, cut to length
        else
            std::memset(to, '\t', size_t(depth));
        used += depth;
    }
    QByteArray take()
    {
        bytes.truncate(used);
        return std::move(bytes);
    }

private:
    QByteArray bytes;
    qsizetype used = 0;
};

// Text with the three characters libplist replaces by references; false for a NUL, where
// libplist would cut the text short.
bool appendEscapedUtf8(XmlBuffer *out, const char *text, qsizetype length)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        string_view reference;
        switch (text[i]) {
        case '<':
            reference = "&lt;";
            break;
        case '>':
            reference = "&gt;";
            break;
        case '&':
            reference = "&amp;";
            break;
        case '\0':
            return false;
        default:
            continue;
        }
        out->append(text + start, i - start);
        out->append(reference);
        start = i + 1;
    }
    out->append(text + start, length - start);
    return true;
}

// The characters that need a second look: the three escaped, and NUL.
constexpr bool isSpecial(char16_t c)
{
    return c == u'<' || c == u'>' || c == u'&' || c == 0;
}

bool appendEscaped(XmlBuffer *out, const QString &text)
{
    // Most texts are ASCII with nothing to escape: copied from UTF-16 in one pass.
    const qsizetype length = text.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    char *to = out->room(length);
    char16_t seen = 0;   // every unit or-ed: 0x80 and above means not ASCII
    bool special = false;
    for (qsizetype k = 0; k < length; ++k) {
        const char16_t c = units[k];
        seen |= c;
        special |= isSpecial(c);
        to[k] = char(c);
    }
    if (seen < 0x80 && !special) {
        out->advance(length);
        return true;
    }
    const QByteArray utf8 = text.toUtf8();
    return appendEscapedUtf8(out, utf8.constData(), utf8.size());
}

void appendInteger(XmlBuffer *out, qint64 value)
{
    char *to = out->room(24);
    out->advance(std::to_chars(to, to + 24, value).ptr - to);
}

// As libplist writes a real ("%.17g" in the C locale, with its words for the special values),
// but keeping the sign of a negative zero.
void appendReal(XmlBuffer *out, double value)
{
    if (std::isnan(value)) {
        out->append("nan");
    } else if (std::isinf(value)) {
        out->append(value > 0 ? string_view("+infinity") : string_view("-infinity"));
    } else if (value == 0) {
        out->append(std::signbit(value) ? string_view("-0.0") : string_view("0.0"));
    } else if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        // A whole number below 1e15 has fewer than 17 digits: "%.17g" gives them all, no point.
        appendInteger(out, qint64(value));
    } else {
        char *to = out->room(SeventeenDigits::maxLength);
        out->advance(SeventeenDigits::write(to, value) - to);
    }
}

// Standard base64 with padding.
qsizetype base64(char *to, const unsigned char *from, qsizetype length)
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char *const start = to;
    qsizetype i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned bits = unsigned(from[i]) << 16 | unsigned(from[i + 1]) << 8 | from[i + 2];
        *to++ = alphabet[bits >> 18];
        *to++ = alphabet[(bits >> 12) & 63];
        *to++ = alphabet[(bits >> 6) & 63];
        *to++ = alphabet[bits & 63];
    }
    if (i < length) {
        const bool two = i + 1 < length;
        const unsigned bits = unsigned(from[i]) << 16 | (two ? unsigned(from[i + 1]) << 8 : 0u);
        *to++ = alphabet[bits >> 18];
        *to++ = alphabet[(bits >> 12) & 63];
        *to++ = two ? alphabet[(bits >> 6) & 63] : '=';
        *to++ = '=';
    }
    return to - start;
}

// libplist's data layout: the element's lines indented as deep as the element but by at most
// eight tabs, each line as many whole groups of three bytes as fit in 76 columns.
void appendData(XmlBuffer *out, const QByteArray &data, int depth)
{
    out->append("<data>\n");
    const int indent = std::min(depth, 8);
    const qsizetype perLine = ((76 - (indent << 3)) >> 2) * 3;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    for (qsizetype at = 0; at < data.size(); at += perLine) {
        const qsizetype count = std::min(perLine, data.size() - at);
        out->tabs(indent);
        char *to = out->room((count + 2) / 3 * 4 + 1);
        out->advance(base64(to, bytes + at, count));
        out->append('\n');
    }
    out->tabs(depth);
    out->append("</data>");
}

// As PlistTree::fromVariant makes a date: whole seconds and rounded microseconds, which
// libplist then writes truncated toward zero to whole seconds.
bool appendDate(XmlBuffer *out, const QDateTime &date)
{
    const double seconds = NivoTime::fromDateTime(date);
    const double whole = std::floor(seconds);
    if (!(whole >= std::numeric_limits<int32_t>::min() &&
          whole <= std::numeric_limits<int32_t>::max()))
        return false;
    const double real =
        double(int32_t(whole)) + double(int32_t(std::lround((seconds - whole) * 1e6))) / 1000000;
    const time_t unix = time_t(qint64(real) + appleEpoch);
    struct tm parts = {};
    if (!gmtime_r(&unix, &parts))
        return false;
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    if (length == 0)
        return false;
    out->append("<date>");
    out->append(text, qsizetype(length));
    out->append("</date>");
    return true;
}

bool appendValue(XmlBuffer *out, const QVariant &value, int depth);

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Every sample repeats the same keys, and as the same shared strings: each one's element (and
// whether it is ASCII) is made once and copied after. An entry holds its string, so that no
// other string can take the address of its characters while it is here.
class KeyElements final
{
public:
    bool append(XmlBuffer *out, const QString &key)
    {
        const Entry *entry = entryFor(key);
        if (!entry)
            return false;
        out->append(entry->element.constData(), entry->element.size());
        return true;
    }
    bool isAscii(const QString &key)
    {
        const Entry *entry = entryFor(key);
        return entry ? entry->ascii : ::isAscii(key);
    }

private:
    struct Entry
    {
        QString key;
        QByteArray element;
        bool ascii = true;
    };

    // Null when the key cannot be written (a NUL in it). A key looks in a few slots from the one
    // its address picks, so that two keys of a sample picking the same slot do not take turns.
    const Entry *entryFor(const QString &key)
    {
        constexpr size_t probes = 8;
        static_assert(std::tuple_size_v<decltype(entries)> == 64);   // the six bits below
        const size_t start =
            size_t((quint64(quintptr(key.constData())) * 0x9e3779b97f4a7c15ull) >> 58);
        Entry *vacant = nullptr;
        for (size_t probe = 0; probe < probes; ++probe) {
            Entry &entry = entries[(start + probe) % entries.size()];
            if (entry.element.isEmpty()) {
                vacant = vacant ? vacant : &entry;
                continue;
            }
            if (entry.key.constData() == key.constData() && entry.key.size() == key.size())
                return &entry;
        }
        Entry &entry = vacant ? *vacant : entries[start];
        XmlBuffer element(64);
        element.append("<key>");
        if (!appendEscaped(&element, key))
            return nullptr;
        element.append("</key>\n");
        entry = {key, element.take(), ::isAscii(key)};
        return &entry;
    }

    std::array<Entry, 64> entries;
};

KeyElements &keyElements()
{
    thread_local KeyElements elements;
    return elements;
}

bool appendKey(XmlBuffer *out, const QString &key, int depth)
{
    out->tabs(depth);
    return keyElements().append(out, key);
}

// Keys in ascending order of their UTF-8 bytes. For ASCII keys (all of a sample's) that is
// the map's own order.
bool appendDict(XmlBuffer *out, const QVariantMap &map, int depth)
{
    if (map.isEmpty()) {
        out->append("<dict/>");
        return true;
    }
    out->append("<dict>\n");
    KeyElements &elements = keyElements();
    bool ascii = true;
    for (auto it = map.constBegin(); ascii && it != map.constEnd(); ++it)
        ascii = elements.isAscii(it.key());
    if (ascii) {
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!appendKey(out, it.key(), depth + 1) || !appendValue(out, it.value(), depth + 1))
                return false;
        }
    } else {
        std::vector<std::pair<QByteArray, QVariantMap::const_iterator>> keys;
        keys.reserve(size_t(map.size()));
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            keys.emplace_back(it.key().toUtf8(), it);
        std::sort(keys.begin(), keys.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[key, it] : keys) {
            if (!appendKey(out, it.key(), depth + 1) || !appendValue(out, it.value(), depth + 1))
                return false;
        }
    }
    out->tabs(depth);
    out->append("</dict>");
    return true;
}

bool appendArray(XmlBuffer *out, const QVariantList &list, int depth)
{
    if (list.isEmpty()) {
        out->append("<array/>");
        return true;
    }
    out->append("<array>\n");
    for (const QVariant &item : list) {
        if (!appendValue(out, item, depth + 1))
            return false;
    }
    out->tabs(depth);
    out->append("</array>");
    return true;
}

// One value at its indentation and its line end, typed as PlistTree::fromVariant types it.
bool appendValue(XmlBuffer *out, const QVariant &value, int depth)
{
    out->tabs(depth);
    bool written = true;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        out->append("<real>");
        appendReal(out, value.typeId() == QMetaType::Double
                            ? *static_cast<const double *>(value.constData())
                            : value.toDouble());
        out->append("</real>");
        break;
    case QMetaType::LongLong:
        out->append("<integer>");
        appendInteger(out, *static_cast<const qint64 *>(value.constData()));
        out->append("</integer>");
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
        out->append("<integer>");
        appendInteger(out, value.toLongLong());
        out->append("</integer>");
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        // libplist writes an unsigned value of 64 bits as a signed one.
        out->append("<integer>");
        appendInteger(out, qint64(value.toULongLong()));
        out->append("</integer>");
        break;
    case QMetaType::Bool:
        out->append(value.toBool() ? string_view("<true/>") : string_view("<false/>"));
        break;
    case QMetaType::QString:
        out->append("<string>");
        written = appendEscaped(out, *static_cast<const QString *>(value.constData()));
        out->append("</string>");
        break;
    case QMetaType::QByteArray:
        appendData(out, *static_cast<const QByteArray *>(value.constData()), depth);
        break;
    case QMetaType::QDateTime:
        written = appendDate(out, value.toDateTime());
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        written = appendArray(out, value.toList(), depth);
        break;
    case QMetaType::QVariantMap:
        written = appendDict(out, *static_cast<const QVariantMap *>(value.constData()), depth);
        break;
    default:
        out->append("<string>");
        written = appendEscaped(out, value.toString());
        out->append("</string>");
        break;
    }
    out->append('\n');
    return written;
}

}   // namespace

bool FastMonthWriter::toXml(const MonthDictionary &month, QByteArray *xml)
{
    QVariantMap rootKeys = month.otherKeys;
    rootKeys.insert(QStringLiteral("data_version"), month.data_version);
    rootKeys.insert(QStringLiteral("date_of_last_sample"), month.date_of_last_sample);
    rootKeys.insert(QStringLiteral("month_start_date"), month.month_start_date);
    rootKeys.insert(QStringLiteral("number_of_samples"), month.number_of_samples());
    rootKeys.insert(QStringLiteral("sampleArray"), QVariant());   // written below, not copied

    // About 750 bytes a sample in the usual month.
    XmlBuffer out(qsizetype(month.sampleArray.size()) * 800 + 8192);
    out.append(prolog);
    out.append("<dict>\n");
    for (const QByteArray &key : PlistTree::sortedKeys(rootKeys)) {
        const QString name = QString::fromUtf8(key);
        if (!appendKey(&out, name, 1))
            return false;
        if (key != "sampleArray") {
            if (!appendValue(&out, rootKeys.value(name), 1))
                return false;
            continue;
        }
        out.tabs(1);
        if (month.sampleArray.isEmpty()) {
            out.append("<array/>\n");
            continue;
        }
        out.append("<array>\n");
        for (const QVariantMap &sample : month.sampleArray) {
            out.tabs(2);
            if (!appendDict(&out, sample, 2))
                return false;
            out.append('\n');
        }
        out.append("\t</array>\n");
    }
    out.append("</dict>\n");
    out.append(epilog);
    *xml = out.take();
    return true;
}
