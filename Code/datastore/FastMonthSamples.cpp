/*
 * Turns the bytes of one sample dictionary into a WeatherSample, and holds the small steps that
 * check the version, the encoding and the opening tag. extractSampleFromFile starts just after
 * "<dict>", where moveToDict leaves the position. It first tries readTemplateSample, which
 * compares fixed runs of bytes. If that fails, it goes back and reads key by key: matchKnownKey
 * first, then readKeyName and sampleKey for names that did not match. When one of the public steps
 * returns false, the position handed in stays where it was.
 */
#include "FastMonthReader.h"

#include "FastMonthScan.h"

using namespace FastScan;

namespace FastScan {

bool readConditions(Cursor *cursor, WeatherSample *sample)
{
    // An empty element clears the whole field, so nothing of an earlier value remains.
    if (cursor->literal("<string/>")) {
        std::memset(sample->conditions, 0, sizeof sample->conditions);
        return true;
    }
    string_view text;
    if (!cursor->literal("<string>") || !cursor->textUntil("</string>", &text))
        return false;
    if (text.find('\r') != string_view::npos || text.find('\0') != string_view::npos)
        return false;   // line-end and NUL handling are the parser's own; let it answer
    // Without a reference the bytes in the file are already the text, so they are copied from
    // there with no decoding.
    if (text.find('&') == string_view::npos) {
        MonthFileReader::copyConditions(sample, text.data(), qsizetype(text.size()));
        return true;
    }
    // Only the first conditionsSize + 4 decoded bytes are kept, but decodeEntities still runs to
    // the end, so a bad reference far beyond that limit also gives false.
    BoundedText decoded;
    if (!decodeEntities(text, &decoded))
        return false;
    MonthFileReader::copyConditions(sample, decoded.bytes, qsizetype(decoded.length));
    return true;
}

// The length picks the few names worth comparing, so a name meets at most three comparisons. For
// example, "user_notes" has ten characters, is compared with "validation" and "dewpoint_C", and
// comes out as KeyOther.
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

// On success name points into the bytes of the file, so it is valid only as long as they are. The
// cursor may have moved even when this returns false.
bool readKeyName(Cursor *cursor, string_view *name)
{
    if (!cursor->literal("<key>") || !cursor->textUntil("</key>", name))
        return false;
    // A key with a character reference or a NUL (where the parser's copy of it ends) could
    // spell one of ours; leave it to the parser.
    return name->find('&') == string_view::npos && name->find('\0') == string_view::npos;
}

}   // namespace FastScan

namespace {

// The cursor moves only on a full match. After false it still stands at the key, so another
// pattern, or readKeyName, can be tried from the same place.
inline bool tryKey(Cursor *cursor, string_view pattern, SampleKey found, SampleKey *key)
{
    if (!cursor->startsWith(pattern))
        return false;
    cursor->p += pattern.size();
    *key = found;
    return true;
}

// "<key>NAME</key>" for the keys the program writes, each compared as one constant string;
// false when it is another key (or none), which the caller then reads the general way.
inline bool matchKnownKey(Cursor *cursor, SampleKey *key)
{
    if (cursor->end - cursor->p < 8)
        return false;
    // "<key>" takes five bytes, so p[5] is the first letter of the name, and the length test above
    // keeps this read inside the buffer. The letter only narrows the choice: tryKey still compares
    // the whole element, including the "<key>" not looked at here.
    switch (cursor->p[5]) {
    case 'c':
        return tryKey(cursor, "<key>current_conditions</key>", KeyConditions, key);
    case 'd':
        return tryKey(cursor, "<key>dewpoint_C</key>", KeyDewpoint, key);
    case 'p':
        return tryKey(cursor, "<key>precipitation_mm</key>", KeyPrecipitation, key) ||
               tryKey(cursor, "<key>pressure_mB</key>", KeyPressure, key);
    case 'r':
        return tryKey(cursor, "<key>rh</key>", KeyRH, key);
    case 't':
        return tryKey(cursor, "<key>temperature_C</key>", KeyTemperature, key) ||
               tryKey(cursor, "<key>time_of_sample</key>", KeyTime, key);
    case 'v':
        return tryKey(cursor, "<key>validation</key>", KeyValidation, key) ||
               tryKey(cursor, "<key>visibility_km</key>", KeyVisibility, key);
    case 'w':
        return tryKey(cursor, "<key>wind_chill_C</key>", KeyWindchill, key) ||
               tryKey(cursor, "<key>winddirection_degrees</key>", KeyWinddirection, key) ||
               tryKey(cursor, "<key>windspeed_kph</key>", KeyWindspeed, key);
    default:
        return false;
    }
}

// "real>NUMBER</real>" or "integer>NUMBER</integer>" (the '<' already passed).
bool templateNumber(Cursor *cursor, double *value)
{
    if (cursor->literal("real>")) {
        const char *stop = nullptr;
        // stop is left at the '<' that ends the number, so the closing tag is the next thing to
        // match.
        if (!readDelimitedReal(cursor->p, cursor->end, value, &stop))
            return false;
        cursor->p = stop;
        return cursor->literal("</real>");
    }
    // The whole text must be one integer that fits 64 bits: "12.5" or a value out of range gives
    // false.
    int64_t integer = 0;
    string_view text;
    if (cursor->literal("integer>") && cursor->textUntil("</integer>", &text) &&
        parseInteger(text, &integer)) {
        *value = double(integer);
        return true;
    }
    return false;
}

// "string>TEXT</string>" or "string/>" without references, CR or NUL (the '<' already
// passed); the text is returned.
bool templateString(Cursor *cursor, string_view *text)
{
    if (cursor->literal("string/>")) {
        *text = {};
        return true;
    }
    if (!cursor->literal("string>"))
        return false;
    const char *start = cursor->p;
    const char *p = start;
    // Running out of bytes needs no test of its own: p is then at end, and the closing tag cannot
    // match.
    while (p < cursor->end && *p != '<') {
        if (*p == '&' || *p == '\r' || *p == '\0')
            return false;
        ++p;
    }
    *text = string_view(start, size_t(p - start));
    cursor->p = p;
    return cursor->literal("</string>");
}

// The same as literal(), with the length known at compile time so the comparison is inlined.
template <size_t N> inline bool fixedLiteral(Cursor *cursor, const char (&text)[N])
{
    // N counts the terminating NUL of the literal, which is not part of the text to match.
    constexpr size_t length = N - 1;
    if (size_t(cursor->end - cursor->p) < length)
        return false;
    // Differences are gathered with OR and tested once, instead of branching after each word. The
    // lead for rh is 22 bytes long: the first loop compares 16 of them as two words, the second
    // the last 6 one by one.
    uint64_t difference = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t a = 0;
        uint64_t b = 0;
        // The cursor can stand at an address that is not aligned for a 64-bit read, hence memcpy.
        std::memcpy(&a, cursor->p + i, 8);
        std::memcpy(&b, text + i, 8);
        difference |= a ^ b;
    }
    for (; i < length; ++i)
        difference |= uint64_t(uchar(cursor->p[i]) ^ uchar(text[i]));
    if (difference != 0)
        return false;
    cursor->p += length;
    return true;
}

// One "<key>...</key>" line and the number after it into a float field.
template <size_t N> inline bool templateFloat(Cursor *cursor, const char (&lead)[N], float *field)
{
    // lead ends with the '<' of the value, which is why templateNumber starts at the tag name.
    double value = 0;
    if (!fixedLiteral(cursor, lead) || !templateNumber(cursor, &value))
        return false;
    *field = float(value);
    return true;
}

// A sample exactly in our writer's layout (the thirteen keys of a sample in ascending order,
// each on its own line three tabs in), from just after its "<dict>" to just after its
// "</dict>"; false as soon as the bytes leave that layout. The sample is then read the general
// way from its start, so what was filled in here does not matter.
bool readTemplateSample(Cursor *cursor, WeatherSample *sample)
{
    string_view text;
    if (!fixedLiteral(cursor, "\n\t\t\t<key>current_conditions</key>\n\t\t\t<") ||
        !templateString(cursor, &text))
        return false;
    // This has to come before the next templateString call, which reuses text for user_notes.
    MonthFileReader::copyConditions(sample, text.data(), qsizetype(text.size()));
    if (!templateFloat(cursor, "\n\t\t\t<key>dewpoint_C</key>\n\t\t\t<", &sample->dewpoint_C) ||
        !templateFloat(cursor, "\n\t\t\t<key>precipitation_mm</key>\n\t\t\t<",
                       &sample->precipitation_mm) ||
        !templateFloat(cursor, "\n\t\t\t<key>pressure_mB</key>\n\t\t\t<", &sample->pressure_mB) ||
        !templateFloat(cursor, "\n\t\t\t<key>rh</key>\n\t\t\t<", &sample->rh) ||
        !templateFloat(cursor, "\n\t\t\t<key>temperature_C</key>\n\t\t\t<", &sample->temperature_C))
        return false;
    double validation = 0;
    // The time is kept as a double, unlike the float measurements. user_notes must be present as a
    // plain string, but its text is not stored.
    if (!fixedLiteral(cursor, "\n\t\t\t<key>time_of_sample</key>\n\t\t\t<") ||
        !templateNumber(cursor, &sample->time_of_sample) ||
        !fixedLiteral(cursor, "\n\t\t\t<key>user_notes</key>\n\t\t\t<") ||
        !templateString(cursor, &text) ||
        !fixedLiteral(cursor, "\n\t\t\t<key>validation</key>\n\t\t\t<") ||
        !templateNumber(cursor, &validation))
        return false;
    sample->validation = MonthDictionary::validationFromNumber(validation);
    // The closing tag at the end has two tabs, one fewer than the keys, because it belongs to the
    // level outside them.
    return templateFloat(cursor, "\n\t\t\t<key>visibility_km</key>\n\t\t\t<",
                         &sample->visibility_km) &&
           templateFloat(cursor, "\n\t\t\t<key>wind_chill_C</key>\n\t\t\t<",
                         &sample->windchill_C) &&
           templateFloat(cursor, "\n\t\t\t<key>winddirection_degrees</key>\n\t\t\t<",
                         &sample->winddirection_degrees) &&
           templateFloat(cursor, "\n\t\t\t<key>windspeed_kph</key>\n\t\t\t<",
                         &sample->windspeed_kmh) &&
           fixedLiteral(cursor, "\n\t\t</dict>");
}

}   // namespace

// Goes to the next double quote and requires exactly "1.0" from there. On success the position is
// just after the closing quote.
bool FastMonthReader::checkXMLVersion(const char **position, const char *end)
{
    Cursor cursor{*position, end};
    if (!cursor.find('"') || !cursor.literal("\"1.0\""))
        return false;
    *position = cursor.p;
    return true;
}

// Works like checkXMLVersion. The comparison is case-sensitive, so "utf-8" gives false.
bool FastMonthReader::checkFileEncoding(const char **position, const char *end)
{
    Cursor cursor{*position, end};
    if (!cursor.find('"') || !cursor.literal("\"UTF-8\""))
        return false;
    *position = cursor.p;
    return true;
}

// Space before the tag is allowed. On success the position is just after "<dict>", as
// extractSampleFromFile needs it.
bool FastMonthReader::moveToDict(const char **position, const char *end)
{
    Cursor cursor{*position, end};
    cursor.skipSpace();
    if (!cursor.literal("<dict>"))
        return false;
    *position = cursor.p;
    return true;
}

// On success the position is just after "</dict>". The general way takes the keys in whatever
// order they come, and a field whose key is absent keeps its default. After false, *sample may be
// partly filled.
bool FastMonthReader::extractSampleFromFile(WeatherSample *sample, const char **position,
                                            const char *end)
{
    // Built once, on the first call, and then copied for each sample.
    static const WeatherSample defaults = MonthDictionary::defaultSample();
    Cursor cursor{*position, end};
    *sample = defaults;
    if (readTemplateSample(&cursor, sample)) {
        *position = cursor.p;
        return true;
    }
    // The failed attempt has moved the cursor and may have filled some fields, so both are put
    // back before the general reading.
    cursor.p = *position;
    *sample = defaults;
    // Holds the bit of each known key already met in this sample.
    unsigned seen = 0;
    for (;;) {
        cursor.skipSpace();
        if (cursor.literal("</dict>"))
            break;
        SampleKey key = KeyOther;
        // When this fails the cursor has not moved, so readKeyName sees the key from its first
        // byte.
        if (!matchKnownKey(&cursor, &key)) {
            string_view name;
            if (!readKeyName(&cursor, &name))
                return false;
            key = sampleKey(name);
        }
        cursor.skipSpace();
        if (key != KeyOther) {
            // A repeated known key gives false instead of a choice between its two values.
            // KeyOther is 0 and leaves no bit, so repeats of unused keys are not noticed.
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
            // If the number cannot be read, what the next line stores does not count: ok is false
            // and the sample is given up after the switch.
            ok = readNumber(&cursor, &value);
            sample->validation = MonthDictionary::validationFromNumber(value);
            break;
        case KeyConditions:
            ok = readConditions(&cursor, sample);
            break;
        case KeyOther:
            // On this path user_notes is skipped here. An unused key whose value is an array or a
            // dictionary makes the whole sample fail.
            ok = skipValue(&cursor);
            break;
        }
        if (!ok)
            return false;
    }
    *position = cursor.p;
    return true;
}
