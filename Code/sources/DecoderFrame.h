#pragma once
#include <QString>

// The readers of the decoders' common output frame: keys are exact texts ending in a colon,
// searched case-sensitively from the second character of the normalised output; a number is
// the word after "key:" and one space, a text is the first quoted text after the key.
class DecoderFrame final
{
public:
    DecoderFrame() = delete;

    static QString removeNewlines(const QString &text);
    // Position of the first occurrence of key, or -1 when it counts as absent.
    static qsizetype keyPosition(const QString &output, const QString &key, qsizetype from = 1);

    // Absent key or number: 0 and false.
    static bool decode_int(const QString &output, const QString &key, int *int_return);
    static bool decode_float(const QString &output, const QString &key, float *float_return);
    // Absent key or quoted text: false and string_return untouched.
    static bool decode_string(const QString &output, const QString &key, QString *string_return);

    // The quoted text at or after position from; *end is set just after its closing quote.
    static bool quotedText(const QString &output, qsizetype from, QString *text, qsizetype *end);

    // text without what a month file (XML 1.0) cannot hold or a terminal would act on: control
    // characters, escape sequences, unpaired surrogates and U+FFFE/U+FFFF. A tab becomes a space.
    static QString printableText(const QString &text);

    // text cut to at most maxBytes of UTF-8, never inside a character.
    static QString cutToUtf8Bytes(const QString &text, qsizetype maxBytes);

    // The number at the start of a word after optional white space; false when there is none.
    static bool leadingDouble(const QString &word, double *value);
    static bool leadingInt(const QString &word, int *value);
};
