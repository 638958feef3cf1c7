#pragma once
#include "MonthFileReader.h"
#include "WeatherSample.h"

#include <functional>

// A single pass over the bytes of a month file in the standard XML property-list form (keys in
// ascending order), with no objects built and numbers parsed in place. It accepts a strict
// subset of property lists and gives for them the same records as the property-list parser;
// for anything else it returns false and the caller reads the file with MonthFileReader.
// Samples laid out exactly as our writer writes them are matched against that layout as whole
// runs of bytes; a sample that leaves it anywhere is read again from its start the general way.
class FastMonthReader final
{
public:
    FastMonthReader() = delete;

    // samples must hold MonthFilePaths::maximumSamples records. Never reads outside
    // [begin, end). consumed, when given, hears now and then that the bytes before a point
    // will not be read again (so a caller may give their pages back).
    static bool read(const char *begin, const char *end, MonthHeader *header,
                     WeatherSample *samples,
                     const std::function<void(const char *)> &consumed = {});

    // The whole month as the property-list parser gives it (MonthFileReader::parseDictionary),
    // for files whose root holds only the keys the program uses and whose samples hold only
    // reals, integers, strings and booleans; false for anything else.
    static bool readDictionary(const char *begin, const char *end, MonthDictionary *month);

    // A plain decimal number ([-]digits[.digits][(e|E)[+|-]digits]) covering [begin, end), to
    // the correctly rounded double; false for any other text.
    static bool parseReal(const char *begin, const char *end, double *value);
    // The same for the number at the start of [begin, end); *stop is where it ends.
    static bool parseRealAt(const char *begin, const char *end, double *value, const char **stop);

    // The steps of the scan, each advancing *position on success.
    static bool checkXMLVersion(const char **position, const char *end);
    static bool checkFileEncoding(const char **position, const char *end);
    static bool moveToDict(const char **position, const char *end);
    static bool extractSampleFromFile(WeatherSample *sample, const char **position,
                                      const char *end);
};
