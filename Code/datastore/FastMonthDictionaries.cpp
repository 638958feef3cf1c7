#include "FastMonthReader.h"

#include "FastMonthScan.h"

using namespace FastScan;

namespace {

// ---- Samples as dictionaries ------------------------------------------------------------

// The thirteen keys of a sample as our writer lays them out, each with the line and '<' that
// lead to its value. The keys are literals: copies of them share static data, with no count.
struct TemplateKey
{
    string_view lead;
    QString key;
};

const std::array<TemplateKey, 13> &templateKeys()
{
    static const std::array<TemplateKey, 13> keys = {{
        {"\n\t\t\t<key>current_conditions</key>\n\t\t\t<", QStringLiteral("current_conditions")},
        {"\n\t\t\t<key>dewpoint_C</key>\n\t\t\t<", QStringLiteral("dewpoint_C")},
        {"\n\t\t\t<key>precipitation_mm</key>\n\t\t\t<", QStringLiteral("precipitation_mm")},
        {"\n\t\t\t<key>pressure_mB</key>\n\t\t\t<", QStringLiteral("pressure_mB")},
        {"\n\t\t\t<key>rh</key>\n\t\t\t<", QStringLiteral("rh")},
        {"\n\t\t\t<key>temperature_C</key>\n\t\t\t<", QStringLiteral("temperature_C")},
        {"\n\t\t\t<key>time_of_sample</key>\n\t\t\t<", QStringLiteral("time_of_sample")},
        {"\n\t\t\t<key>user_notes</key>\n\t\t\t<", QStringLiteral("user_notes")},
        {"\n\t\t\t<key>validation</key>\n\t\t\t<", QStringLiteral("validation")},
        {"\n\t\t\t<key>visibility_km</key>\n\t\t\t<", QStringLiteral("visibility_km")},
        {"\n\t\t\t<key>wind_chill_C</key>\n\t\t\t<", QStringLiteral("wind_chill_C")},
        {"\n\t\t\t<key>winddirection_degrees</key>\n\t\t\t<",
         QStringLiteral("winddirection_degrees")},
        {"\n\t\t\t<key>windspeed_kph</key>\n\t\t\t<", QStringLiteral("windspeed_kph")},
    }};
    return keys;
}

QString keyOf(string_view name)
{
    for (const TemplateKey &known : templateKeys()) {
        // "\n\t\t\t<key>" is nine bytes before the name.
        if (known.lead.size() > 9 + name.size() && known.lead.substr(9, name.size()) == name &&
            known.lead.substr(9 + name.size(), 6) == "</key>")
            return known.key;
    }
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// A string element's text, its references decoded; false for a CR or NUL in it or a
// reference the decoder does not know, left to the parser.
bool stringOf(string_view text, QVariant *value)
{
    if (text.find('\r') != string_view::npos || text.find('\0') != string_view::npos)
        return false;
    if (text.find('&') == string_view::npos) {
        *value = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return true;
    }
    GrowingText decoded;
    if (!decodeEntities(text, &decoded))
        return false;
    *value = QString::fromUtf8(decoded.bytes.data(), qsizetype(decoded.bytes.size()));
    return true;
}

// A simple value with the '<' before it already passed, typed as the property-list parser
// types it: a real as double, an integer as qint64, a string, true or false.
bool readVariant(Cursor *cursor, QVariant *value)
{
    if (cursor->p >= cursor->end)
        return false;
    switch (*cursor->p) {
    case 'r': {
        const char *stop = nullptr;
        double number = 0;
        if (!cursor->literal("real>") || !readDelimitedReal(cursor->p, cursor->end, &number, &stop))
            return false;
        cursor->p = stop;
        *value = number;
        return cursor->literal("</real>");
    }
    case 'i': {
        string_view text;
        int64_t integer = 0;
        if (!cursor->literal("integer>") || !cursor->textUntil("</integer>", &text) ||
            !parseInteger(text, &integer))
            return false;
        *value = qint64(integer);
        return true;
    }
    case 's': {
        if (cursor->literal("string/>")) {
            *value = QString::fromUtf8("", 0);
            return true;
        }
        string_view text;
        return cursor->literal("string>") && cursor->textUntil("</string>", &text) &&
               stringOf(text, value);
    }
    case 't':
        *value = true;
        return cursor->literal("true/>");
    case 'f':
        *value = false;
        return cursor->literal("false/>");
    default:
        return false;
    }
}

// A sample dictionary from just after its "<dict>" to just after its "</dict>": our writer's
// layout matched as runs of bytes, anything else key by key. False for values other than
// reals, integers, strings and booleans, and for a key given twice: the parser answers then.
bool readSampleDictionary(Cursor *cursor, QVariantMap *sample)
{
    const char *start = cursor->p;
    bool inLayout = true;
    for (const TemplateKey &known : templateKeys()) {
        QVariant value;
        if (!cursor->literal(known.lead) || !readVariant(cursor, &value)) {
            inLayout = false;
            break;
        }
        sample->insert(sample->cend(), known.key, value);   // ascending: appended in place
    }
    if (inLayout && cursor->literal("\n\t\t</dict>"))
        return true;

    cursor->p = start;
    sample->clear();
    for (;;) {
        cursor->skipSpace();
        if (cursor->literal("</dict>"))
            return true;
        string_view name;
        if (!readKeyName(cursor, &name))
            return false;
        cursor->skipSpace();
        QVariant value;
        if (!cursor->literal("<") || !readVariant(cursor, &value))
            return false;
        const QString key = keyOf(name);
        if (sample->contains(key))
            return false;
        sample->insert(key, value);
    }
}

}   // namespace

bool FastMonthReader::readDictionary(const char *begin, const char *end, MonthDictionary *month)
{
    MonthHeader header;
    unsigned seen = 0;
    QList<QVariantMap> samples;
    const bool ok =
        readRoot(begin, end, false, &header, &seen, [&samples](Cursor *cursor, int, int count) {
            if (samples.isEmpty())
                samples.reserve(count);
            QVariantMap &sample = samples.emplace_back();
            if (cursor->literal("<dict/>"))
                return true;
            return cursor->literal("<dict>") && readSampleDictionary(cursor, &sample);
        });
    if (!ok)
        return false;
    month->data_version = header.data_version;
    month->date_of_last_sample = header.date_of_last_sample;
    month->month_start_date = (seen & RootMonthStartDate)
                                  ? header.month_start_date
                                  : std::numeric_limits<double>::quiet_NaN();
    month->sampleArray = std::move(samples);
    month->otherKeys.clear();
    return true;
}
