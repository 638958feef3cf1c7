#pragma once
#include "MonthDictionary.h"
#include "WeatherSample.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What reading a month file came to.
enum class MonthReadStatus
{
    Ok,
    Missing,    // no file at the path (or not readable)
    Empty,      // a file of zero bytes
    Rejected,   // not a month file the readers accept: corrupt, truncated, inconsistent
};

// The root numbers of a month file.
struct MonthHeader
{
    qint64 data_version = 0;
    double date_of_last_sample = 0;
    double month_start_date = 0;
    int number_of_samples = 0;   // 0 ... MonthFilePaths::maximumSamples
};

// Reads month files through the property-list parser (libplist): the whole tree for the data
// manager, or only the records for the sample cache. A file is accepted only when its root is a
// dictionary with an integer number_of_samples between 0 and 2976 and a sampleArray of exactly
// that many dictionaries.
class MonthFileReader final
{
public:
    MonthFileReader() = delete;

    struct LoadResult
    {
        MonthReadStatus status = MonthReadStatus::Missing;
        MonthDictionary month;   // filled when status is Ok
    };

    static QByteArray loadFile(const QString &path, MonthReadStatus *status);
    static LoadResult loadDictionary(const QString &path);
    // The fast reader's answer when it takes the bytes, else the property-list parser's.
    static LoadResult parseDictionary(const QByteArray &bytes);
    // The fast reader alone: nullopt for bytes only the parser can read.
    static std::optional<LoadResult> parseDictionaryFast(const QByteArray &bytes);
    static LoadResult parseDictionaryWithParser(const QByteArray &bytes);

    // The records of a month into samples[0 .. number_of_samples - 1]; samples must hold
    // MonthFilePaths::maximumSamples records.
    static MonthReadStatus readSamples(const QByteArray &bytes, MonthHeader *header,
                                       WeatherSample *samples);

    // Reads a month for the cache: the fast reader first, the property-list parser when the
    // fast reader does not accept the bytes. usedFastReader (optional) tells which one answered.
    static MonthReadStatus readMonthSamples(const QString &path, MonthHeader *header,
                                            WeatherSample *samples, bool *usedFastReader = nullptr);

    // Copies a conditions text into a record as both readers do: at most 127 bytes, never
    // splitting a UTF-8 sequence, ending at an embedded NUL.
    static void copyConditions(WeatherSample *sample, const char *text, qsizetype length);
};
