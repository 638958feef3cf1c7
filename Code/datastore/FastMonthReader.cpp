#include "FastMonthReader.h"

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

namespace {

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

bool parseInteger(string_view text, int64_t *value)
{
    if (text.empty())
        return false;
    const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && last == text.data() + text.size();
}

// An <integer> or <real> element.
bool readNumber(Cursor *cursor, double *value)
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
    for (const auto &[open, close] : elements) {
        if (cursor->literal(open))
            return cursor->longTextUntil(close);
    }
    return false;
}

template <typename Text> void appendUtf8(Text *out, char32_t c)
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
    // A key with a character reference or a NUL (where the parser's copy of it ends) could
    // spell one of ours; leave it to the parser.
    return name->find('&') == string_view::npos && name->find('\0') == string_view::npos;
}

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

bool readFloatField(Cursor *cursor, float *field)
{
    double value = 0;
    if (!readNumber(cursor, &value))
        return false;
    *field = float(value);
    return true;
}

// 5^q as a 128-bit number with its top bit set, for q in [-27, 27]: exact for q >= 0 (5^27 fits
// in 64 bits); for q < 0 the reciprocal 2^b / 5^-q rounded up, as the Eisel-Lemire method
// needs it.
struct Power128
{
    uint64_t high;
    uint64_t low;
};
constexpr int smallestPower = -27;
constexpr int largestPower = 27;

constexpr std::array<Power128, largestPower - smallestPower + 1> powersOfFive = [] {
    std::array<Power128, largestPower - smallestPower + 1> table{};
    for (int q = smallestPower; q <= largestPower; ++q) {
        unsigned __int128 value = 0;
        if (q >= 0) {
            uint64_t power = 1;
            for (int i = 0; i < q; ++i)
                power *= 5;
            value = power;
            while ((value >> 127) == 0)
                value <<= 1;
        } else {
            uint64_t power = 1;
            for (int i = 0; i < -q; ++i)
                power *= 5;
            int z = 0;
            while ((unsigned __int128)1 << z < power)
                ++z;
            // floor(2^(z + 127) / power) + 1, by long division one bit at a time.
            unsigned __int128 quotient = 0;
            unsigned __int128 remainder = 0;
            for (int bit = z + 127; bit >= 0; --bit) {
                remainder = (remainder << 1) | (bit == z + 127 ? 1 : 0);
                quotient <<= 1;
                if (remainder >= power) {
                    remainder -= power;
                    quotient |= 1;
                }
            }
            value = quotient + 1;
        }
        table[size_t(q - smallestPower)] = {uint64_t(value >> 64), uint64_t(value)};
    }
    return table;
}();

// The correctly rounded double of mantissa * 10^exponent (mantissa != 0, exponent within the
// table), by the Eisel-Lemire method as in the fast_float library; false in the rare case the
// method cannot decide, which the caller then leaves to from_chars.
inline bool eiselLemire(uint64_t mantissa, int exponent, double *value)
{
    const Power128 power = powersOfFive[size_t(exponent - smallestPower)];
    const int leadingZeros = std::countl_zero(mantissa);
    const uint64_t w = mantissa << leadingZeros;
    unsigned __int128 product = (unsigned __int128)w * power.high;
    uint64_t high = uint64_t(product >> 64);
    uint64_t low = uint64_t(product);
    constexpr uint64_t precisionMask = 0xFFFFFFFFFFFFFFFF >> 55;
    if ((high & precisionMask) == precisionMask) {
        const unsigned __int128 second = (unsigned __int128)w * power.low;
        const uint64_t secondHigh = uint64_t(second >> 64);
        low += secondHigh;
        if (secondHigh > low)
            ++high;
    }
    if (low == 0xFFFFFFFFFFFFFFFF)
        return false;
    const int upperBit = int(high >> 63);
    uint64_t bits = high >> (upperBit + 9);
    int power2 = (((152170 + 65536) * exponent) >> 16) + 63 + upperBit - leadingZeros + 1023;
    if (power2 <= 0 || power2 >= 0x7FF)
        return false;
    // Exactly halfway between two doubles: round to even.
    if (low <= 1 && exponent >= -4 && exponent <= 23 && (bits & 3) == 1 &&
        (bits << (upperBit + 9)) == high)
        bits &= ~uint64_t(1);
    bits += bits & 1;
    bits >>= 1;
    if (bits >= (uint64_t(2) << 52)) {
        bits = uint64_t(1) << 52;
        ++power2;
    }
    if (power2 >= 0x7FF)
        return false;
    bits &= ~(uint64_t(1) << 52);
    *value = std::bit_cast<double>(bits | (uint64_t(power2) << 52));
    return true;
}

// Eight ASCII digits at once (little-endian load), or false when they are not all digits.
inline bool eightDigits(const char *p, uint32_t *value)
{
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    if ((((v + 0x4646464646464646) | (v - 0x3030303030303030)) & 0x8080808080808080) != 0)
        return false;
    v -= 0x3030303030303030;
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FF) * 0x000F424000000064) +
         (((v >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >>
        32;
    *value = uint32_t(v);
    return true;
}

// Adds the digits at *p to *mantissa (wrapping once there are more than 19; the caller then
// reads the text another way) and returns how many there were.
inline ptrdiff_t accumulateDigits(const char **position, const char *end, uint64_t *mantissa)
{
    const char *p = *position;
    uint64_t m = *mantissa;
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t eight = 0;
        while (end - p >= 8 && eightDigits(p, &eight)) {
            m = m * 100000000 + eight;
            p += 8;
        }
    }
    while (p < end && unsigned(*p - '0') < 10) {
        m = m * 10 + unsigned(*p - '0');
        ++p;
    }
    const ptrdiff_t count = p - *position;
    *position = p;
    *mantissa = m;
    return count;
}

bool parseRealSlowly(const char *begin, const char *end, double *value)
{
    const auto [last, error] = std::from_chars(begin, end, *value);
    return error == std::errc() && last == end;
}

}   // namespace

// Plain decimal numbers only: [-]digits[.digits][(e|E)[+|-]digits], covering the whole text
// (no inf, nan, hexadecimal or padded forms: the parser is left to judge those). The result is
// the correctly rounded double, as the C library gives it. Up to 19 significant digits and a
// decimal exponent within 27 the Eisel-Lemire method gives it from one or two 64-bit products;
// longer numbers, other exponents and the rare undecided cases go to from_chars.
bool FastMonthReader::parseReal(const char *begin, const char *end, double *value)
{
    const char *stop = nullptr;
    return parseRealAt(begin, end, value, &stop) && stop == end;
}

bool FastMonthReader::parseRealAt(const char *begin, const char *end, double *value,
                                  const char **stop)
{
    const char *p = begin;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // Up to 19 digits in all fit the 64-bit mantissa, leading zeros included.
    uint64_t mantissa = 0;
    ptrdiff_t digits = accumulateDigits(&p, end, &mantissa);
    ptrdiff_t fraction = 0;
    if (p < end && *p == '.') {
        ++p;
        fraction = accumulateDigits(&p, end, &mantissa);
        digits += fraction;
    }
    if (digits == 0)
        return false;
    int written = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        int exponentDigits = 0;
        for (; p < end && unsigned(*p - '0') < 10; ++p, ++exponentDigits) {
            if (written < 100000)
                written = written * 10 + (*p - '0');
        }
        if (exponentDigits == 0)
            return false;
        if (negativeExponent)
            written = -written;
    }
    *stop = p;
    if (digits > 19)
        return parseRealSlowly(begin, p, value);
    if (mantissa == 0) {
        *value = negative ? -0.0 : 0.0;
        return true;
    }
    const int exponent = written - int(fraction);
    if (exponent >= smallestPower && exponent <= largestPower) {
        double magnitude = 0;
        if (eiselLemire(mantissa, exponent, &magnitude)) {
            *value = negative ? -magnitude : magnitude;
            return true;
        }
    }
    return parseRealSlowly(begin, p, value);
}

namespace {

// Up to eight digits at p (n in 1 ... 8) as a number; false when one of them is not a digit.
// Reads the eight bytes at p, which the caller has checked are inside the buffer.
inline bool shortDigits(const char *p, ptrdiff_t n, uint32_t *value)
{
    uint64_t raw = 0;
    std::memcpy(&raw, p, sizeof raw);
    // The first n bytes move to the top; the bytes below become leading '0' digits.
    const unsigned shift = unsigned(8 - n) * 8;
    raw = (raw << shift) | (0x3030303030303030 & ((uint64_t(1) << shift) - 1));
    char bytes[8];
    std::memcpy(bytes, &raw, sizeof bytes);
    return eightDigits(bytes, value);
}

// Up to sixteen digits at p (n in 0 ... 16) added to *mantissa.
inline bool appendDigits(const char *p, ptrdiff_t n, uint64_t *mantissa)
{
    uint32_t chunk = 0;
    if (n > 8) {
        if (!shortDigits(p, 8, &chunk))
            return false;
        *mantissa = *mantissa * 100000000 + chunk;
        p += 8;
        n -= 8;
    }
    static constexpr uint32_t scale[] = {1,      10,      100,      1000,     10000,
                                         100000, 1000000, 10000000, 100000000};
    if (n > 0) {
        if (!shortDigits(p, n, &chunk))
            return false;
        *mantissa = *mantissa * scale[n] + chunk;
    }
    return true;
}

// The '<' ending a number at p and the '.' before it (nullptr when none); false when no '<'
// follows within 32 bytes.
inline bool findNumberEnd(const char *p, const char *end, const char **stop, const char **dot)
{
#if defined(__SSE2__)
    if (end - p >= 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i period = _mm_set1_epi8('.');
        const uint32_t ltMask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(first, lt))) |
                                (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(second, lt))) << 16);
        if (ltMask == 0)
            return false;
        const int length = std::countr_zero(ltMask);
        const uint32_t dotMask =
            (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(first, period))) |
             (uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(second, period))) << 16)) &
            ((uint32_t(1) << length) - 1);
        *stop = p + length;
        *dot = dotMask ? p + std::countr_zero(dotMask) : nullptr;
        return true;
    }
#endif
    *stop = static_cast<const char *>(std::memchr(p, '<', std::min<size_t>(size_t(end - p), 32)));
    if (!*stop)
        return false;
    *dot = static_cast<const char *>(std::memchr(p, '.', size_t(*stop - p)));
    return true;
}

// The number filling [begin, stop), where stop is the '<' after it, dot the first '.' in it
// (or nullptr) and bufferEnd the end of the whole buffer: the plain forms of our files
// ([-]digits[.digits], up to 16 digits each side and 19 in all) by whole words, anything else
// through parseReal.
bool parseDelimitedReal(const char *begin, const char *stop, const char *dot, const char *bufferEnd,
                        double *value)
{
    const char *p = begin;
    const bool negative = p < stop && *p == '-';
    p += negative ? 1 : 0;
    const ptrdiff_t whole = (dot ? dot : stop) - p;
    const ptrdiff_t fraction = dot ? stop - dot - 1 : 0;
    uint64_t mantissa = 0;
    if (whole < 1 || whole > 16 || (dot && fraction < 1) || fraction > 16 ||
        whole + fraction > 19 || bufferEnd - stop < 8 || !appendDigits(p, whole, &mantissa) ||
        (dot && !appendDigits(dot + 1, fraction, &mantissa)))
        return FastMonthReader::parseReal(begin, stop, value);
    double magnitude = 0;
    if (mantissa == 0)
        magnitude = 0;
    else if (!eiselLemire(mantissa, -int(fraction), &magnitude))
        return FastMonthReader::parseReal(begin, stop, value);
    *value = negative ? -magnitude : magnitude;
    return true;
}

// "real>NUMBER</real>" or "integer>NUMBER</integer>" (the '<' already passed).
bool templateNumber(Cursor *cursor, double *value)
{
    if (cursor->literal("real>")) {
        const char *stop = nullptr;
        const char *dot = nullptr;
        if (!findNumberEnd(cursor->p, cursor->end, &stop, &dot) ||
            !parseDelimitedReal(cursor->p, stop, dot, cursor->end, value))
            return false;
        cursor->p = stop;
        return cursor->literal("</real>");
    }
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
    constexpr size_t length = N - 1;
    if (size_t(cursor->end - cursor->p) < length)
        return false;
    uint64_t difference = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t a = 0;
        uint64_t b = 0;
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
    MonthFileReader::copyConditions(sample, text.data(), qsizetype(text.size()));
    if (!templateFloat(cursor, "\n\t\t\t<key>dewpoint_C</key>\n\t\t\t<", &sample->dewpoint_C) ||
        !templateFloat(cursor, "\n\t\t\t<key>precipitation_mm</key>\n\t\t\t<",
                       &sample->precipitation_mm) ||
        !templateFloat(cursor, "\n\t\t\t<key>pressure_mB</key>\n\t\t\t<", &sample->pressure_mB) ||
        !templateFloat(cursor, "\n\t\t\t<key>rh</key>\n\t\t\t<", &sample->rh) ||
        !templateFloat(cursor, "\n\t\t\t<key>temperature_C</key>\n\t\t\t<", &sample->temperature_C))
        return false;
    double validation = 0;
    if (!fixedLiteral(cursor, "\n\t\t\t<key>time_of_sample</key>\n\t\t\t<") ||
        !templateNumber(cursor, &sample->time_of_sample) ||
        !fixedLiteral(cursor, "\n\t\t\t<key>user_notes</key>\n\t\t\t<") ||
        !templateString(cursor, &text) ||
        !fixedLiteral(cursor, "\n\t\t\t<key>validation</key>\n\t\t\t<") ||
        !templateNumber(cursor, &validation))
        return false;
    sample->validation = MonthDictionary::validationFromNumber(validation);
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
    static const WeatherSample defaults = MonthDictionary::defaultSample();
    Cursor cursor{*position, end};
    *sample = defaults;
    if (readTemplateSample(&cursor, sample)) {
        *position = cursor.p;
        return true;
    }
    cursor.p = *position;
    *sample = defaults;
    unsigned seen = 0;
    for (;;) {
        cursor.skipSpace();
        if (cursor.literal("</dict>"))
            break;
        SampleKey key = KeyOther;
        if (!matchKnownKey(&cursor, &key)) {
            string_view name;
            if (!readKeyName(&cursor, &name))
                return false;
            key = sampleKey(name);
        }
        cursor.skipSpace();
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

namespace {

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
        const char *dot = nullptr;
        double number = 0;
        if (!cursor->literal("real>") || !findNumberEnd(cursor->p, cursor->end, &stop, &dot) ||
            !parseDelimitedReal(cursor->p, stop, dot, cursor->end, &number))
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

bool FastMonthReader::read(const char *begin, const char *end, MonthHeader *header,
                           WeatherSample *samples,
                           const std::function<void(const char *)> &consumed)
{
    unsigned seen = 0;
    return readRoot(begin, end, true, header, &seen,
                    [&samples, &consumed](Cursor *cursor, int i, int) {
                        if (cursor->literal("<dict/>")) {
                            samples[i] = MonthDictionary::defaultSample();
                            return true;
                        }
                        const char *position = cursor->p;
                        const bool ok = moveToDict(&position, cursor->end) &&
                                        extractSampleFromFile(&samples[i], &position, cursor->end);
                        cursor->p = position;
                        // Now and then only: giving pages back interrupts every core the
                        // process runs on.
                        if (consumed && i % 512 == 511)
                            consumed(cursor->p);
                        return ok;
                    });
}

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
