#include "FastMonthReader.h"

#include "MonthFilePaths.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

using std::string_view;

// A read position inside [p, end). Every step checks the bytes it looks at against end.
struct Cursor
{
    const char *p;
    const char *end;

    void skipSpace()
    {
        while (p < end && (*p == '\n' || *p == '\t' || *p == ' ' || *p == '\r'))
            ++p;
    }
    bool startsWith(string_view text) const
    {
        return size_t(end - p) >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
    }
    bool literal(string_view text)
    {
        if (!startsWith(text))
            return false;
        p += text.size();
        return true;
    }
    // Moves to the next occurrence of c.
    bool find(char c)
    {
        const void *found = std::memchr(p, c, size_t(end - p));
        if (!found)
            return false;
        p = static_cast<const char *>(found);
        return true;
    }
    // The text up to the next '<' and the closing tag that must follow it.
    bool textUntil(string_view closingTag, string_view *text)
    {
        const char *start = p;
        if (!find('<'))
            return false;
        *text = string_view(start, size_t(p - start));
        return literal(closingTag);
    }
};

bool parseInteger(string_view text, int64_t *value)
{
    if (text.empty())
        return false;
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && last == text.data() + text.size();
}

// Plain decimal numbers only (no inf, nan or hexadecimal forms), as the parser reads them.
bool parseReal(string_view text, double *value)
{
    if (text.empty())
        return false;
    const char first = text[0];
    const char second = text.size() > 1 ? text[1] : '\0';
    const bool digitOrPoint = (first >= '0' && first <= '9') || first == '.';
    const bool signed_ = first == '-' && ((second >= '0' && second <= '9') || second == '.');
    if (!digitOrPoint && !signed_)
        return false;
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && last == text.data() + text.size();
}

// An <integer> or <real> element.
bool readNumber(Cursor *cursor, double *value)
{
    string_view text;
    if (cursor->literal("<real>"))
        return cursor->textUntil("</real>", &text) && parseReal(text, value);
    int64_t integer = 0;
    if (cursor->literal("<integer>") && cursor->textUntil("</integer>", &text) &&
        parseInteger(text, &integer)) {
        *value = double(integer);
        return true;
    }
    return false;
}

bool readInteger(Cursor *cursor, int64_t *value)
{
    string_view text;
    return cursor->literal("<integer>") && cursor->textUntil("</integer>", &text) &&
           parseInteger(text, value);
}

// Skips the value of a key this reader does not use; only simple elements are accepted.
bool skipValue(Cursor *cursor)
{
    static constexpr string_view emptyElements[] = {"<string/>", "<data/>", "<true/>", "<false/>"};
    for (string_view element : emptyElements) {
        if (cursor->literal(element))
            return true;
    }
    static constexpr std::pair<string_view, string_view> elements[] = {
        {"<string>", "</string>"}, {"<data>", "</data>"}, {"<integer>", "</integer>"},
        {"<real>", "</real>"},     {"<date>", "</date>"},
    };
    string_view text;
    for (const auto &[open, close] : elements) {
        if (cursor->literal(open))
            return cursor->textUntil(close, &text);
    }
    return false;
}

// Collects the first bytes of a decoded text; the rest is only checked.
struct BoundedText
{
    static constexpr size_t capacity = WeatherSample::conditionsSize + 4;
    char bytes[capacity];
    size_t length = 0;

    void append(char c)
    {
        if (length < capacity)
            bytes[length++] = c;
    }
    void appendUtf8(char32_t c)
    {
        if (c < 0x80) {
            append(char(c));
        } else if (c < 0x800) {
            append(char(0xC0 | (c >> 6)));
            append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            append(char(0xE0 | (c >> 12)));
            append(char(0x80 | ((c >> 6) & 0x3F)));
            append(char(0x80 | (c & 0x3F)));
        } else {
            append(char(0xF0 | (c >> 18)));
            append(char(0x80 | ((c >> 12) & 0x3F)));
            append(char(0x80 | ((c >> 6) & 0x3F)));
            append(char(0x80 | (c & 0x3F)));
        }
    }
};

// Decodes the predefined and numeric character references of a text; false for any other use
// of '&', which the parser is left to judge.
bool decodeEntities(string_view text, BoundedText *out)
{
    static constexpr std::pair<string_view, char> named[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''},
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out->append(text[i++]);
            continue;
        }
        const string_view rest = text.substr(i + 1);
        bool matched = false;
        for (const auto &[name, c] : named) {
            if (rest.substr(0, name.size()) == name) {
                out->append(c);
                i += 1 + name.size();
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        const size_t semicolon = rest.substr(0, 10).find(';');
        if (rest.empty() || rest[0] != '#' || semicolon == string_view::npos)
            return false;
        const bool hex = rest.size() > 1 && rest[1] == 'x';
        const string_view digits = rest.substr(hex ? 2 : 1, semicolon - (hex ? 2 : 1));
        uint32_t code = 0;
        const auto [last, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || last != digits.data() + digits.size())
            return false;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out->appendUtf8(char32_t(code));
        i += 1 + semicolon + 1;
    }
    return true;
}

bool readConditions(Cursor *cursor, WeatherSample *sample)
{
    if (cursor->literal("<string/>")) {
        std::memset(sample->conditions, 0, sizeof sample->conditions);
        return true;
    }
    string_view text;
    if (!cursor->literal("<string>") || !cursor->textUntil("</string>", &text))
        return false;
    if (text.find('\r') != string_view::npos || text.find('\0') != string_view::npos)
        return false;   // line-end and NUL handling are the parser's own; let it answer
    if (text.find('&') == string_view::npos) {
        MonthFileReader::copyConditions(sample, text.data(), qsizetype(text.size()));
        return true;
    }
    BoundedText decoded;
    if (!decodeEntities(text, &decoded))
        return false;
    MonthFileReader::copyConditions(sample, decoded.bytes, qsizetype(decoded.length));
    return true;
}

enum SampleKey : unsigned
{
    KeyValidation = 1u << 0,
    KeyTemperature = 1u << 1,
    KeyDewpoint = 1u << 2,
    KeyWindchill = 1u << 3,
    KeyRH = 1u << 4,
    KeyPressure = 1u << 5,
    KeyWindspeed = 1u << 6,
    KeyWinddirection = 1u << 7,
    KeyPrecipitation = 1u << 8,
    KeyVisibility = 1u << 9,
    KeyTime = 1u << 10,
    KeyConditions = 1u << 11,
    KeyOther = 0,
};

SampleKey sampleKey(string_view name)
{
    switch (name.size()) {
    case 2:
        return name == "rh" ? KeyRH : KeyOther;
    case 10:
        return name == "validation" ? KeyValidation : name == "dewpoint_C" ? KeyDewpoint : KeyOther;
    case 11:
        return name == "pressure_mB" ? KeyPressure : KeyOther;
    case 12:
        return name == "wind_chill_C" ? KeyWindchill : KeyOther;
    case 13:
        if (name == "temperature_C")
            return KeyTemperature;
        if (name == "windspeed_kph")
            return KeyWindspeed;
        return name == "visibility_km" ? KeyVisibility : KeyOther;
    case 14:
        return name == "time_of_sample" ? KeyTime : KeyOther;
    case 16:
        return name == "precipitation_mm" ? KeyPrecipitation : KeyOther;
    case 18:
        return name == "current_conditions" ? KeyConditions : KeyOther;
    case 21:
        return name == "winddirection_degrees" ? KeyWinddirection : KeyOther;
    default:
        return KeyOther;
    }
}

bool readKeyName(Cursor *cursor, string_view *name)
{
    if (!cursor->literal("<key>") || !cursor->textUntil("</key>", name))
        return false;
    // A key with a character reference could spell one of ours; leave it to the parser.
    return name->find('&') == string_view::npos;
}

bool readFloatField(Cursor *cursor, float *field)
{
    double value = 0;
    if (!readNumber(cursor, &value))
        return false;
    *field = float(value);
    return true;
}

}   // namespace

bool FastMonthReader::checkXMLVersion(const char **position, const char *end)
{
    Cursor cursor{*position, end};
    if (!cursor.find('"') || !cursor.literal("\"1.0\""))
        return false;
    *position = cursor.p;
    return true;
}

bool FastMonthReader::checkFileEncoding(const char **position, const char *end)
{
    Cursor cursor{*position, end};
    if (!cursor.find('"') || !cursor.literal("\"UTF-8\""))
        return false;
    *position = cursor.p;
    return true;
}

bool FastMonthReader::moveToDict(const char **position, const char *end)
{
    Cursor cursor{*position, end};
    cursor.skipSpace();
    if (!cursor.literal("<dict>"))
        return false;
    *position = cursor.p;
    return true;
}

bool FastMonthReader::extractSampleFromFile(WeatherSample *sample, const char **position,
                                            const char *end)
{
    Cursor cursor{*position, end};
    *sample = MonthDictionary::defaultSample();
    unsigned seen = 0;
    for (;;) {
        cursor.skipSpace();
        if (cursor.literal("</dict>"))
            break;
        string_view name;
        if (!readKeyName(&cursor, &name))
            return false;
        cursor.skipSpace();
        const SampleKey key = sampleKey(name);
        if (key != KeyOther) {
            if (seen & key)
                return false;
            seen |= key;
        }
        bool ok = false;
        double value = 0;
        switch (key) {
        case KeyTemperature:
            ok = readFloatField(&cursor, &sample->temperature_C);
            break;
        case KeyDewpoint:
            ok = readFloatField(&cursor, &sample->dewpoint_C);
            break;
        case KeyWindspeed:
            ok = readFloatField(&cursor, &sample->windspeed_kmh);
            break;
        case KeyPressure:
            ok = readFloatField(&cursor, &sample->pressure_mB);
            break;
        case KeyWinddirection:
            ok = readFloatField(&cursor, &sample->winddirection_degrees);
            break;
        case KeyWindchill:
            ok = readFloatField(&cursor, &sample->windchill_C);
            break;
        case KeyRH:
            ok = readFloatField(&cursor, &sample->rh);
            break;
        case KeyVisibility:
            ok = readFloatField(&cursor, &sample->visibility_km);
            break;
        case KeyPrecipitation:
            ok = readFloatField(&cursor, &sample->precipitation_mm);
            break;
        case KeyTime:
            ok = readNumber(&cursor, &sample->time_of_sample);
            break;
        case KeyValidation:
            ok = readNumber(&cursor, &value);
            sample->validation = MonthDictionary::validationFromNumber(value);
            break;
        case KeyConditions:
            ok = readConditions(&cursor, sample);
            break;
        case KeyOther:
            ok = skipValue(&cursor);
            break;
        }
        if (!ok)
            return false;
    }
    *position = cursor.p;
    return true;
}

bool FastMonthReader::read(const char *begin, const char *end, MonthHeader *header,
                           WeatherSample *samples)
{
    if (!begin || end <= begin)
        return false;
    Cursor cursor{begin, end};
    const char *position = nullptr;

    // <?xml version="1.0" encoding="UTF-8"?>
    if (!cursor.literal("<?xml version="))
        return false;
    position = cursor.p;
    if (!checkXMLVersion(&position, end))
        return false;
    cursor.p = position;
    if (!cursor.literal(" encoding="))
        return false;
    position = cursor.p;
    if (!checkFileEncoding(&position, end))
        return false;
    cursor.p = position;
    if (!cursor.literal("?>"))
        return false;

    // Only the document type and root element the standard writers put there.
    cursor.skipSpace();
    if (cursor.literal("<!DOCTYPE plist PUBLIC ")) {
        if (!cursor.literal("\"-//Apple//DTD PLIST 1.0//EN\"") &&
            !cursor.literal("\"-//Apple Computer//DTD PLIST 1.0//EN\""))
            return false;
        if (!cursor.literal(" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"))
            return false;
        cursor.skipSpace();
    }
    if (!cursor.literal("<plist version=\"1.0\">"))
        return false;
    cursor.skipSpace();
    if (!cursor.literal("<dict>"))
        return false;

    MonthHeader read;
    bool haveCount = false;
    bool haveSamples = false;
    unsigned seen = 0;
    for (;;) {
        cursor.skipSpace();
        if (cursor.literal("</dict>"))
            break;
        string_view name;
        if (!readKeyName(&cursor, &name))
            return false;
        cursor.skipSpace();
        bool ok = false;
        unsigned bit = 0;
        int64_t integer = 0;
        if (name == "data_version") {
            bit = 1;
            ok = readInteger(&cursor, &integer);
            read.data_version = integer;
        } else if (name == "date_of_last_sample") {
            bit = 2;
            ok = readNumber(&cursor, &read.date_of_last_sample);
        } else if (name == "month_start_date") {
            bit = 4;
            ok = readNumber(&cursor, &read.month_start_date);
        } else if (name == "number_of_samples") {
            bit = 8;
            ok = readInteger(&cursor, &integer) && integer >= 0 &&
                 integer <= MonthFilePaths::maximumSamples;
            read.number_of_samples = int(integer);
            haveCount = ok;
        } else if (name == "sampleArray") {
            // The keys are in ascending order, so the count is known before the samples.
            bit = 16;
            if (!haveCount)
                return false;
            if (cursor.literal("<array/>")) {
                ok = read.number_of_samples == 0;
            } else if (cursor.literal("<array>")) {
                ok = true;
                for (int i = 0; ok && i < read.number_of_samples; ++i) {
                    cursor.skipSpace();
                    if (cursor.literal("<dict/>")) {
                        samples[i] = MonthDictionary::defaultSample();
                        continue;
                    }
                    position = cursor.p;
                    ok = moveToDict(&position, end) &&
                         extractSampleFromFile(&samples[i], &position, end);
                    cursor.p = position;
                }
                cursor.skipSpace();
                ok = ok && cursor.literal("</array>");
            }
            haveSamples = ok;
        } else {
            ok = skipValue(&cursor);
        }
        if (!ok || (seen & bit))
            return false;
        seen |= bit;
    }
    cursor.skipSpace();
    if (!cursor.literal("</plist>"))
        return false;
    cursor.skipSpace();
    if (cursor.p != end || !haveSamples)
        return false;
    *header = read;
    return true;
}
