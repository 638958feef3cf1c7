// libFuzzer target: the fast month reader must never read outside its buffer, and whatever it
// accepts the property-list parser must read to the same header and records.

#include "datastore/FastMonthReader.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Compares two records bit for bit, not by value: two NaNs with the same bits count as equal,
// while 0.0 and -0.0 do not. The text is compared over its full size, so the bytes behind its end
// must match as well.
bool same(const WeatherSample &a, const WeatherSample &b)
{
    const float fa[] = {
        a.temperature_C, a.dewpoint_C, a.windspeed_kmh, a.pressure_mB,     a.winddirection_degrees,
        a.windchill_C,   a.rh,         a.visibility_km, a.precipitation_mm};
    const float fb[] = {
        b.temperature_C, b.dewpoint_C, b.windspeed_kmh, b.pressure_mB,     b.winddirection_degrees,
        b.windchill_C,   b.rh,         b.visibility_km, b.precipitation_mm};
    for (size_t i = 0; i < std::size(fa); ++i) {
        if (std::bit_cast<uint32_t>(fa[i]) != std::bit_cast<uint32_t>(fb[i]))
            return false;
    }
    return std::bit_cast<uint64_t>(a.time_of_sample) == std::bit_cast<uint64_t>(b.time_of_sample) &&
           a.validation == b.validation &&
           std::memcmp(a.conditions, b.conditions, sizeof a.conditions) == 0;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both arrays are allocated on the first input and reused for later ones, so records of an
    // earlier input can remain beyond the current sample count.
    static const auto fast = std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
    static const auto full = std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
    const auto bytes = std::make_unique<char[]>(size);   // exact size: overreads are caught
    std::memcpy(bytes.get(), data, size);

    MonthHeader fastHeader;
    // Turning an input down is no failure, whatever the other parser would make of it; the
    // comparison starts once the fast reader accepts.
    if (!FastMonthReader::read(bytes.get(), bytes.get() + size, &fastHeader, fast.get()))
        return 0;
    MonthHeader fullHeader;
    const QByteArray copy(bytes.get(), qsizetype(size));
    // An abort is what libFuzzer reports as a finding, and it keeps the input that led to it.
    if (MonthFileReader::readSamples(copy, &fullHeader, full.get()) != MonthReadStatus::Ok)
        std::abort();
    // The sample counts must agree before the loop below may use one of them as the bound for both
    // arrays.
    if (fastHeader.number_of_samples != fullHeader.number_of_samples ||
        fastHeader.data_version != fullHeader.data_version ||
        std::bit_cast<uint64_t>(fastHeader.date_of_last_sample) !=
            std::bit_cast<uint64_t>(fullHeader.date_of_last_sample) ||
        std::bit_cast<uint64_t>(fastHeader.month_start_date) !=
            std::bit_cast<uint64_t>(fullHeader.month_start_date))
        std::abort();
    for (int i = 0; i < fastHeader.number_of_samples; ++i) {
        if (!same(fast[i], full[i]))
            std::abort();
    }
    return 0;
}
