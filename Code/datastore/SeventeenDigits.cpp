#include "SeventeenDigits.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::array<Wide, 22> powersOfTen = [] {
    std::array<Wide, 22> powers{};
    Wide power = 1;
    for (Wide &entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

constexpr uint64_t tenTo16 = 10000000000000000ull;
constexpr uint64_t tenTo17 = 100000000000000000ull;

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                              "34353637383940414243444546474849505152535455565758596061626364656667"
                              "6869707172737475767778798081828384858687888990919293949596979899";

void eightDigits(char *to, uint32_t value)
{
    const uint32_t high = value / 10000;
    const uint32_t low = value % 10000;
    std::memcpy(to, digitPairs + 2 * (high / 100), 2);
    std::memcpy(to + 2, digitPairs + 2 * (high % 100), 2);
    std::memcpy(to + 4, digitPairs + 2 * (low / 100), 2);
    std::memcpy(to + 6, digitPairs + 2 * (low % 100), 2);
}

char *byLibrary(char *to, double value)
{
    return std::to_chars(to, to + SeventeenDigits::maxLength, value, std::chars_format::general, 17)
        .ptr;
}

}   // namespace

// The value is m * 2^e with m below 2^53. Where it is below 2^53 and at least 1e-5 (every
// reading a station gives), m * 10^k for the k that leaves 17 digits before the binary point
// fits in 128 bits, so the digits are that product shifted right by -e, rounded on the bits
// shifted out. The rest (the exponent form, subnormals) goes to the library.
char *SeventeenDigits::write(char *to, double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const int biased = int(bits >> 52) & 0x7ff;
    const int exponent = biased - 1075;
    if (biased == 0 || biased == 0x7ff || exponent > 0)
        return byLibrary(to, value);
    const uint64_t mantissa = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    // floor(log10 of 2^(exponent + 52)): the decimal exponent, or one below it.
    int decimal = ((exponent + 52) * 78913) >> 18;
    if (decimal < -5)
        return byLibrary(to, value);
    const int shift = -exponent;
    Wide scaled = Wide(mantissa) * powersOfTen[size_t(16 - decimal)];
    uint64_t digits = uint64_t(scaled >> shift);
    if (digits >= tenTo17) {
        ++decimal;
        scaled = Wide(mantissa) * powersOfTen[size_t(16 - decimal)];
        digits = uint64_t(scaled >> shift);
    }
    if (shift > 0) {
        const Wide rest = scaled & ((Wide(1) << shift) - 1);
        const Wide half = Wide(1) << (shift - 1);
        if (rest > half || (rest == half && (digits & 1)))
            ++digits;
    }
    if (digits == tenTo17) {
        digits = tenTo16;
        ++decimal;
    }
    if (decimal < -4 || decimal > 16)
        return byLibrary(to, value);

    char text[17];
    const uint64_t high = digits / 100000000;
    text[0] = char('0' + high / 100000000);
    eightDigits(text + 1, uint32_t(high % 100000000));
    eightDigits(text + 9, uint32_t(digits % 100000000));
    int length = 17;
    while (text[length - 1] == '0')
        --length;

    if (bits >> 63)
        *to++ = '-';
    // All 17 digits copied, then cut to length: fixed-size copies are cheaper.
    if (decimal >= 0) {
        std::memcpy(to, text, 17);
        to[decimal + 1] = '.';
        std::memcpy(to + decimal + 2, text + decimal + 1, 16);
        return to + (length > decimal + 1 ? length + 1 : decimal + 1);
    }
    std::memcpy(to, "0.00000", 8);
    std::memcpy(to + 1 - decimal, text, 17);
    return to + 1 - decimal + length;
}
