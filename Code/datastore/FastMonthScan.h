#pragma once
// The pieces the parts of FastMonthReader share: the read position, the elements read the same
// way everywhere, and the frame of a month file around its samples. Internal to FastMonthReader.
#include "FastMonthReader.h"
#include "MonthFileReader.h"
#include "WeatherSample.h"

#include "MonthFilePaths.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FastScan {

using std::string_view;

// A read position inside [p, end). Every step checks the bytes it looks at against end.
struct Cursor
{
    const char *p;
    const char *end;

    void skipSpace()
    {
        // Most gaps are a line end and the indentation of a sample's keys.
        if (end - p >= 4 && std::memcmp(p, "\n\t\t\t", 4) == 0)
            p += 4;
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
    // The text up to the next '<' and the closing tag that must follow it. Values are short,
    // so a plain loop beats a call to memchr.
    bool textUntil(string_view closingTag, string_view *text)
    {
        const char *start = p;
        while (p < end && *p != '<')
            ++p;
        if (p == end)
            return false;
        *text = string_view(start, size_t(p - start));
        return literal(closingTag);
    }
    // The same for values that can be long (data), which are skipped. A reference in them is
    // left to the parser: it rejects a whole file for a bad one.
    bool longTextUntil(string_view closingTag)
    {
        const char *start = p;
        if (!find('<'))
            return false;
        if (std::memchr(start, '&', size_t(p - start)))
            return false;
        return literal(closingTag);
    }
};

inline bool parseInteger(string_view text, int64_t *value)
{
    if (text.empty())
        return false;
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && last == text.data() + text.size();
}

// An <integer> or <real> element.
inline bool readNumber(Cursor *cursor, double *value)
{
    string_view text;
    if (cursor->p + 1 < cursor->end && cursor->p[1] == 'r' && cursor->literal("<real>")) {
        // Parsed in place: the number must run exactly to the closing tag.
        const char *stop = nullptr;
        if (!FastMonthReader::parseRealAt(cursor->p, cursor->end, value, &stop))
            return false;
        cursor->p = stop;
        return cursor->literal("</real>");
    }
    int64_t integer = 0;
    if (cursor->literal("<integer>") && cursor->textUntil("</integer>", &text) &&
        parseInteger(text, &integer)) {
        *value = double(integer);
        return true;
    }
    return false;
}

inline bool readInteger(Cursor *cursor, int64_t *value)
{
    string_view text;
    return cursor->literal("<integer>") && cursor->textUntil("</integer>", &text) &&
           parseInteger(text, value);
}

// Skips the value of a key this reader does not use; only simple elements are accepted.
bool skipValue(Cursor *cursor);

template <typename Text> inline void appendUtf8(Text *out, char32_t c)
{
    if (c < 0x80) {
        out->append(char(c));
    } else if (c < 0x800) {
        out->append(char(0xC0 | (c >> 6)));
        out->append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->append(char(0xE0 | (c >> 12)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    } else {
        out->append(char(0xF0 | (c >> 18)));
        out->append(char(0x80 | ((c >> 12) & 0x3F)));
        out->append(char(0x80 | ((c >> 6) & 0x3F)));
        out->append(char(0x80 | (c & 0x3F)));
    }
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
};

// A whole decoded text.
struct GrowingText
{
    std::string bytes;

    void append(char c) { bytes.push_back(c); }
};

// Decodes the predefined and numeric character references of a text; false for any other use
// of '&', which the parser is left to judge.
template <typename Text> bool decodeEntities(string_view text, Text *out)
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
        appendUtf8(out, char32_t(code));
        i += 1 + semicolon + 1;
    }
    return true;
}

bool readConditions(Cursor *cursor, WeatherSample *sample);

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

SampleKey sampleKey(string_view name);
bool readKeyName(Cursor *cursor, string_view *name);

inline bool readFloatField(Cursor *cursor, float *field)
{
    double value = 0;
    if (!readNumber(cursor, &value))
        return false;
    *field = float(value);
    return true;
}

// The number at begin that runs to the next '<' (as our files write numbers), to the
// correctly rounded double; *stop is that '<'.
bool readDelimitedReal(const char *begin, const char *end, double *value, const char **stop);

// The keys of the root dictionary, as bits.
enum RootKey : unsigned
{
    RootDataVersion = 1u << 0,
    RootDateOfLastSample = 1u << 1,
    RootMonthStartDate = 1u << 2,
    RootNumberOfSamples = 1u << 3,
    RootSampleArray = 1u << 4,
};

// The frame of a month file around its samples: the declaration, the root dictionary and its
// header keys. readSample(cursor, index, count) reads the sample at the cursor (after any space
// before it). Root keys the program does not use are skipped when otherKeys allows it, else
// the file is declined. *seen tells which root keys were there.
template <typename ReadSample>
bool readRoot(const char *begin, const char *end, bool otherKeys, MonthHeader *header,
              unsigned *seen, ReadSample &&readSample)
{
    if (!begin || end <= begin)
        return false;
    Cursor cursor{begin, end};
    const char *position = nullptr;

    // <?xml version="1.0" encoding="UTF-8"?>
    if (!cursor.literal("<?xml version="))
        return false;
    position = cursor.p;
    if (!FastMonthReader::checkXMLVersion(&position, end))
        return false;
    cursor.p = position;
    if (!cursor.literal(" encoding="))
        return false;
    position = cursor.p;
    if (!FastMonthReader::checkFileEncoding(&position, end))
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
    bool haveSamples = false;
    unsigned keys = 0;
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
            bit = RootDataVersion;
            ok = readInteger(&cursor, &integer);
            read.data_version = integer;
        } else if (name == "date_of_last_sample") {
            bit = RootDateOfLastSample;
            ok = readNumber(&cursor, &read.date_of_last_sample);
        } else if (name == "month_start_date") {
            bit = RootMonthStartDate;
            ok = readNumber(&cursor, &read.month_start_date);
        } else if (name == "number_of_samples") {
            bit = RootNumberOfSamples;
            ok = readInteger(&cursor, &integer) && integer >= 0 &&
                 integer <= MonthFilePaths::maximumSamples;
            read.number_of_samples = int(integer);
        } else if (name == "sampleArray") {
            // The keys are in ascending order, so the count is known before the samples.
            bit = RootSampleArray;
            if (!(keys & RootNumberOfSamples))
                return false;
            if (cursor.literal("<array/>")) {
                ok = read.number_of_samples == 0;
            } else if (cursor.literal("<array>")) {
                ok = true;
                for (int i = 0; ok && i < read.number_of_samples; ++i) {
                    cursor.skipSpace();
                    ok = readSample(&cursor, i, read.number_of_samples);
                }
                cursor.skipSpace();
                ok = ok && cursor.literal("</array>");
            }
            haveSamples = ok;
        } else {
            ok = otherKeys && skipValue(&cursor);
        }
        if (!ok || (keys & bit))
            return false;
        keys |= bit;
    }
    cursor.skipSpace();
    if (!cursor.literal("</plist>"))
        return false;
    cursor.skipSpace();
    if (cursor.p != end || !haveSamples)
        return false;
    *header = read;
    *seen = keys;
    return true;
}

}   // namespace FastScan
