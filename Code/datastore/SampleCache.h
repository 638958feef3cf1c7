#pragma once
#include "MonthColumn.h"
#include "SampleLabels.h"
#include "SlotTime.h"
#include "WeatherSample.h"

#include <array>
#include <functional>
#include <limits>
#include <optional>

// Up to six calendar years of one location's samples in memory, addressed by sample index: the
// number of 15-minute records back from the newest reading. Every month's samples sit at their
// slot of the month, and consecutive months are contiguous (a month of n samples spans n
// indices), so index, slot and date always agree. The cache is built from the month files and
// then follows each new reading by its slot. A sample is kept compact (its numbers as read, its
// conditions text and validation code as a label of the cache's table) and read back whole.
class SampleCache final
{
    Q_DISABLE_COPY_MOVE(SampleCache)
public:
    static constexpr int yearsCached = 6;
    static constexpr int samplesPerMonth = 2976;   // 31 x 96
    static constexpr int slotsPerDay = 96;
    static_assert(MonthColumn<quint32>::slotCount == samplesPerMonth);

    // A month's samples, each quantity in a column of its own and in the width it needs; the
    // conditions text and validation code as one label of the cache's table.
    struct Month
    {
        int start_index = -1;   // oldest index of the month
        int end_index = -1;     // newest index of the month
        // temperature, dew point, wind speed, pressure, wind direction, windchill, RH,
        // visibility, precipitation
        std::array<MonthColumn<quint32>, 9> numbers;
        MonthColumn<quint64> time_of_sample;
        MonthColumn<quint32> labels;
    };
    struct Year
    {
        int start_index = -1;
        int end_index = -1;
        std::array<Month, 12> months;
    };

    enum class MonthRead
    {
        Loaded,    // the samples were read
        Missing,   // no month file, or one skipped: the month reads as never written
        Failed,    // the reader could not read the month: the build fails
    };
    // Reads month (1-12) of year into records (room for a whole month) and sets *count to the
    // month's number of samples. Only the months of the cached years are read.
    using MonthReader =
        std::function<MonthRead(int year, int month, WeatherSample *records, int *count)>;

    enum class WriteResult
    {
        Written,
        NeedsRebuild,   // not built yet, or the reading belongs to a month the cache lacks
    };

    SampleCache() = default;

    // Scans the history from (year, month) back to the oldest month (oldestYear, oldestMonth),
    // the oldest on disk; currentSlot is the slot of now in the newest month. A month missing
    // on the way reads as never written; one older than the cached years counts its slots by
    // the calendar, unread. With nothing older on disk a missing newest month leaves the cache
    // empty. False when the reader failed (the cache is then unusable until built again).
    bool build(int year, int month, int currentSlot, int oldestYear, int oldestMonth,
               const MonthReader &reader);
    void clear();

    bool isBuilt() const { return initted != 0; }
    int startIndex() const { return start_index; }
    int endIndex() const { return end_index; }
    quint32 oldestIndex() const { return oldest_index; }
    int builtYear() const { return current_year; }
    int builtMonth() const { return current_month; }
    const Year &year(int y) const { return years[size_t(y)]; }

    // The sample an index reaches, or none when the index is not cached.
    std::optional<WeatherSample> readByIndex(int index) const;
    // One cached month decoded for a pass over many samples: slot k of each column holds the
    // month's slot k, for slots 0 .. count - 1; index of slot k = newestIndex + count - 1 - k.
    enum Field
    {
        Temperature,
        Dewpoint,
        Windspeed,
        Pressure,
        Winddirection,
        Windchill,
        RH,
        Visibility,
        Precipitation,
        FieldCount
    };
    // One field of the sample an index reaches, read in place; none when the index is not
    // cached.
    std::optional<float> fieldByIndex(int index, Field field) const;
    struct DecodedMonth
    {
        int y = 0;   // as in year(y).months[m]
        int m = 0;
        int newestIndex = 0;
        int count = 0;
        std::array<std::array<float, samplesPerMonth>, FieldCount> numbers;
        std::array<int, samplesPerMonth> validation;
    };
    // Calls visit(month) for every cached month, newest first, with the fields named in
    // fieldMask (bit f for Field f) and the validation codes decoded; only for the months that
    // hold an index from newest to oldest when given.
    void visitMonthsNewestFirst(unsigned fieldMask,
                                const std::function<void(const DecodedMonth &)> &visit,
                                int newest = 0, int oldest = std::numeric_limits<int>::max()) const;
    // The samples of the indices from first on, up to last, into out[index - first], as
    // readByIndex gives them, a month at a time: the number of indices read, first to
    // first + n - 1; the cache holds none after those.
    int readRange(int first, int last, WeatherSample *out) const;
    const SampleLabels &labels() const { return sampleLabels; }
    // Bytes the samples of the cached months take (the labels' table aside).
    size_t sampleBytes() const;
    // The slot of the month an index reaches, or -1 when the index is not cached.
    int slotOfIndex(int index) const;
    // The month and slot an index stands for, by the calendar beyond the cached years too;
    // invalid for a negative index or an unbuilt cache.
    SlotTime slotTimeOfIndex(int index) const;
    // Index of a slot of a month, or -1 when that month is not cached or the slot is newer
    // than the newest reading.
    int indexOfSlot(int year, int month, int slot) const;

    // Places the newest reading at its slot of the current month: a repeated slot replaces
    // index 0, a later slot moves every range back by the records passed (skipped records keep
    // what the month file held), an earlier slot (the clock going back an hour in autumn) moves
    // them forward again.
    WriteResult write(int year, int month, int slot, const WeatherSample &sample);
    // Replaces the sample of a cached slot no newer than the newest reading, moving nothing;
    // false when the slot is not cached.
    bool replace(int year, int month, int slot, const WeatherSample &sample);

private:
    const Month *monthOfIndex(int index) const;
    void shift(int delta);
    void storeSample(Month *record, int slot, const WeatherSample &sample);
    WeatherSample sampleAt(const Month &record, int slot) const;
    // Keeps the count samples read for a month; the slots after them read as never written.
    void storeMonth(Month *record, const WeatherSample *read, int count);

    int start_index = 0;
    int end_index = 0;
    std::array<Year, yearsCached> years;
    int initted = 0;
    quint32 oldest_index = 2000000000;
    int current_year = 0;    // calendar year of year record 0
    int current_month = 0;   // month (1-12) the newest reading belongs to
    SampleLabels sampleLabels;
};
