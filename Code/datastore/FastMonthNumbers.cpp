#include "FastMonthReader.h"

#include "FastMonthScan.h"

using namespace FastScan;

namespace {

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

}   // namespace

bool FastScan::readDelimitedReal(const char *begin, const char *end, double *value,
                                 const char **stop)
{
    const char *dot = nullptr;
    return findNumberEnd(begin, end, stop, &dot) &&
           parseDelimitedReal(begin, *stop, dot, end, value);
}
