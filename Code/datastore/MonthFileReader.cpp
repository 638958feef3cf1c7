/*
 * Turns the bytes of a month file into either a MonthDictionary or a header with flat
 * WeatherSample records. Both routes try FastMonthReader first and build a libplist tree only when
 * it declines the bytes. The tree routes share checkedSampleArray, so they accept and reject the
 * same files, and the loops after it rely on its checks. Results are to be used only when the
 * status is Ok.
 */
#include "MonthFileReader.h"

#include "FastMonthReader.h"
#include "MonthFileBytes.h"
#include "MonthFilePaths.h"
#include "base/LogManager.h"
#include "base/PlistTree.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <plist/plist.h>
#include <string_view>

namespace {

// Leaves value alone when the node is not an integer, so callers set their default beforehand. A
// raw value of 2^63 or more comes out negative, which is why the sample count is also tested
// against 0.
bool integerOf(plist_t node, qint64 *value)
{
    if (plist_get_node_type(node) != PLIST_UINT)
        return false;
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    *value = qint64(raw);
    return true;
}

bool numberOf(plist_t node, double *value)
{
    // A whole number may be stored as an integer where a real is expected, so both kinds are
    // accepted.
    qint64 integer = 0;
    if (integerOf(node, &integer)) {
        *value = double(integer);
        return true;
    }
    if (plist_get_node_type(node) != PLIST_REAL)
        return false;
    plist_get_real_val(node, value);
    return true;
}

// Header checks shared by both forms of the full reader; the sample array on success.
plist_t checkedSampleArray(plist_t root, MonthHeader *header)
{
    if (plist_get_node_type(root) != PLIST_DICT)
        return nullptr;
    qint64 count = -1;
    // The upper limit protects the callers' buffers: 31 * 96 = 2976 passes, 2977 is refused before
    // any record is written.
    if (!integerOf(plist_dict_get_item(root, "number_of_samples"), &count) || count < 0 ||
        count > MonthFilePaths::maximumSamples)
        return nullptr;
    plist_t array = plist_dict_get_item(root, "sampleArray");
    // A count of 100 with 99 entries is refused, so loops up to number_of_samples stay inside the
    // array.
    if (plist_get_node_type(array) != PLIST_ARRAY || plist_array_get_size(array) != uint32_t(count))
        return nullptr;
    // Done before the header is touched: a refused file leaves the caller's header as it was.
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        if (plist_get_node_type(plist_array_get_item(array, i)) != PLIST_DICT)
            return nullptr;
    }

    *header = MonthHeader();
    header->number_of_samples = int(count);
    // These three are optional: an absent or mistyped number keeps the 0 of a fresh MonthHeader.
    integerOf(plist_dict_get_item(root, "data_version"), &header->data_version);
    numberOf(plist_dict_get_item(root, "date_of_last_sample"), &header->date_of_last_sample);
    numberOf(plist_dict_get_item(root, "month_start_date"), &header->month_start_date);
    return array;
}

void readFloat(plist_t dict, const char *key, float *field)
{
    double value = 0;
    if (numberOf(plist_dict_get_item(dict, key), &value))
        *field = float(value);
}

// Starts from the default sample and overwrites only what the dictionary holds with a usable type,
// so nothing of the buffer's earlier content remains.
void readSample(plist_t dict, WeatherSample *sample)
{
    *sample = MonthDictionary::defaultSample();
    readFloat(dict, "temperature_C", &sample->temperature_C);
    readFloat(dict, "dewpoint_C", &sample->dewpoint_C);
    // The file's key says kph where the field says kmh; the key belongs to the stored format and
    // must not follow a renamed field.
    readFloat(dict, "windspeed_kph", &sample->windspeed_kmh);
    readFloat(dict, "pressure_mB", &sample->pressure_mB);
    readFloat(dict, "winddirection_degrees", &sample->winddirection_degrees);
    readFloat(dict, "wind_chill_C", &sample->windchill_C);
    readFloat(dict, "rh", &sample->rh);
    readFloat(dict, "visibility_km", &sample->visibility_km);
    readFloat(dict, "precipitation_mm", &sample->precipitation_mm);

    double value = 0;
    if (numberOf(plist_dict_get_item(dict, "time_of_sample"), &value))
        sample->time_of_sample = value;
    if (numberOf(plist_dict_get_item(dict, "validation"), &value))
        sample->validation = MonthDictionary::validationFromNumber(value);

    plist_t conditions = plist_dict_get_item(dict, "current_conditions");
    if (plist_get_node_type(conditions) == PLIST_STRING) {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(conditions, &length);
        MonthFileReader::copyConditions(sample, text, qsizetype(length));
    }
}

}   // namespace

void MonthFileReader::copyConditions(WeatherSample *sample, const char *text, qsizetype length)
{
    // At most 127 bytes, cut before a UTF-8 continuation byte and at an embedded NUL.
    const void *nul = std::memchr(text, 0, size_t(length));
    if (nul)
        length = static_cast<const char *>(nul) - text;
    qsizetype kept = std::min<qsizetype>(length, WeatherSample::conditionsSize - 1);
    // Example: with a two-byte character at bytes 126 and 127, kept starts at 127, finds a
    // continuation byte and steps back to 126, dropping the whole character. The kept < length
    // test avoids reading past the end of a text that fits.
    while (kept > 0 && kept < length && (uchar(text[kept]) & 0xC0) == 0x80)
        --kept;
    // Clearing the whole field first ends the text with a NUL, since kept is at most
    // conditionsSize - 1.
    std::memset(sample->conditions, 0, sizeof sample->conditions);
    std::memcpy(sample->conditions, text, size_t(kept));
}

QByteArray MonthFileReader::loadFile(const QString &path, MonthReadStatus *status)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *status = MonthReadStatus::Missing;
        return {};
    }
    QByteArray bytes = file.readAll();
    // readAll can return part of the data on an error, so the error is looked at before the bytes
    // are used.
    if (file.error() != QFileDevice::NoError) {
        *status = MonthReadStatus::Rejected;
        return {};
    }
    *status = bytes.isEmpty() ? MonthReadStatus::Empty : MonthReadStatus::Ok;
    return bytes;
}

MonthFileReader::LoadResult MonthFileReader::loadDictionary(const QString &path)
{
    NSLogVerbose(QStringLiteral("Load Dictionary"));
    NSLogVerbose(path);
    const MonthFileBytes file(path);
    if (file.status() != MonthReadStatus::Ok) {
        LoadResult result;
        result.status = file.status();
        return result;
    }
    return parseDictionary(file.bytes());
}

MonthFileReader::LoadResult MonthFileReader::parseDictionary(const QByteArray &bytes)
{
    // An empty optional means the fast reader declined, not that the file is bad; only the parser
    // answers Rejected.
    std::optional<LoadResult> fast = parseDictionaryFast(bytes);
    return fast ? std::move(*fast) : parseDictionaryWithParser(bytes);
}

std::optional<MonthFileReader::LoadResult>
MonthFileReader::parseDictionaryFast(const QByteArray &bytes)
{
    LoadResult result;
    if (bytes.isEmpty()) {
        result.status = MonthReadStatus::Empty;
        return result;
    }
    if (!FastMonthReader::readDictionary(bytes.constBegin(), bytes.constEnd(), &result.month))
        return std::nullopt;
    result.status = MonthReadStatus::Ok;
    return result;
}

MonthFileReader::LoadResult MonthFileReader::parseDictionaryWithParser(const QByteArray &bytes)
{
    LoadResult result;
    if (bytes.isEmpty()) {
        result.status = MonthReadStatus::Empty;
        return result;
    }
    result.status = MonthReadStatus::Rejected;
    // Owns the tree; array and the values read below point into it, so root must outlive them.
    const PlistTree::Owner root = PlistTree::fromXml(bytes);
    MonthHeader header;
    plist_t array = checkedSampleArray(root.get(), &header);
    if (!array)
        return result;

    MonthDictionary &month = result.month;
    month.data_version = header.data_version;
    month.date_of_last_sample = header.date_of_last_sample;
    // Not a number: NaN, so that the check against the file's path can say so.
    double start = 0;
    // Read again here because the header's 0 cannot tell an absent date from a stored 0.
    month.month_start_date = numberOf(plist_dict_get_item(root.get(), "month_start_date"), &start)
                                 ? start
                                 : std::numeric_limits<double>::quiet_NaN();
    month.sampleArray.reserve(header.number_of_samples);
    for (int i = 0; i < header.number_of_samples; ++i)
        month.sampleArray.append(
            PlistTree::toVariant(plist_array_get_item(array, uint32_t(i))).toMap());

    // The rest of the root as it is, without converting the samples a second time.
    static constexpr std::string_view known[] = {"data_version", "date_of_last_sample",
                                                 "month_start_date", "number_of_samples",
                                                 "sampleArray"};
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root.get(), &iterator);
    while (iterator) {
        char *key = nullptr;
        plist_t value = nullptr;
        // libplist allocates key for the caller to free, while value stays part of the tree. A
        // null key marks the end.
        plist_dict_next_item(root.get(), iterator, &key, &value);
        if (!key)
            break;
        // Unknown keys are carried along so that a later save can write them back.
        if (std::find(std::begin(known), std::end(known), std::string_view(key)) == std::end(known))
            month.otherKeys.insert(QString::fromUtf8(key), PlistTree::toVariant(value));
        free(key);
    }
    free(iterator);
    result.status = MonthReadStatus::Ok;
    return result;
}

MonthReadStatus MonthFileReader::readSamples(const QByteArray &bytes, MonthHeader *header,
                                             WeatherSample *samples)
{
    if (bytes.isEmpty())
        return MonthReadStatus::Empty;
    const PlistTree::Owner root = PlistTree::fromXml(bytes);
    plist_t array = checkedSampleArray(root.get(), header);
    if (!array)
        return MonthReadStatus::Rejected;
    // Only the first number_of_samples records are written; the rest of the buffer keeps its old
    // content.
    for (int i = 0; i < header->number_of_samples; ++i)
        readSample(plist_array_get_item(array, uint32_t(i)), &samples[i]);
    return MonthReadStatus::Ok;
}

MonthReadStatus MonthFileReader::readMonthSamples(const QString &path, MonthHeader *header,
                                                  WeatherSample *samples, bool *usedFastReader)
{
    if (usedFastReader)
        *usedFastReader = false;
    MonthFileBytes file(path);
    if (file.status() != MonthReadStatus::Ok)
        return file.status();
    const QByteArray &bytes = file.bytes();
    if (FastMonthReader::read(bytes.constData(), bytes.constData() + bytes.size(), header, samples,
                              [&file](const char *end) { file.release(end); })) {
        if (usedFastReader)
            *usedFastReader = true;
        return MonthReadStatus::Ok;
    }
    // Parses from the first byte again. For an accepted file the header is reset and each counted
    // record overwritten, so nothing of the fast attempt mixes in.
    return readSamples(bytes, header, samples);
}
