#pragma once

// A finite real as "%.17g" writes it in the C locale, exactly (digits rounded half to even from
// the binary value), without going through printf: the form month files keep their reals in.
class SeventeenDigits final
{
public:
    SeventeenDigits() = delete;

    // At most 24 bytes are written, though up to maxLength may be touched; returns the end.
    static constexpr int maxLength = 40;
    static char *write(char *to, double value);
};
