#pragma once
#include <QDateTime>
#include <array>

class SampleCache;

// What the statistics need of a place's cached history, gathered in one pass from the newest
// sample back: the all-time highs and lows, how many samples were measured, where the measured
// history begins, and each cached month's ranges, means and totals. Only measured samples
// (validation 4) count; values stay metric.
class HistoryScan final
{
public:
    enum Quantity
    {
        Temperature,
        Windchill,
        Windspeed,
        Pressure,
        Precipitation,
        QuantityCount
    };
    static constexpr int periodCount = 3;
    static constexpr std::array<int, periodCount> periodHours = {672, 168, 24};

    struct Extreme
    {
        float value = 0;
        int index = -1;   // -1: no measured sample
        int year = 0;
        int month = 0;   // 1-12
        int slot = 0;
    };
    struct Cell
    {
        int count = 0;
        std::array<float, QuantityCount> highest{};
        std::array<float, QuantityCount> lowest{};
        std::array<double, QuantityCount> sum{};
    };

    explicit HistoryScan(const SampleCache *cache);

    int measuredCount() const { return measured; }
    // Measured samples among the newest 4 x periodHours[period] indices.
    int measuredInPeriod(int period) const { return inPeriod[size_t(period)]; }
    const Extreme &highest(Quantity quantity) const { return highs[quantity]; }
    const Extreme &lowest(Quantity quantity) const { return lows[quantity]; }
    // The local time of a month's slot.
    static QDateTime dateOfSlot(int year, int month, int slot);
    static QDateTime dateOf(const Extreme &extreme)
    {
        return dateOfSlot(extreme.year, extreme.month, extreme.slot);
    }

    // Where the measured history begins: the year, month (1-12) and slot of the oldest measured
    // sample; all 0 when none was measured.
    int firstYear() const { return oldestYear; }
    int firstMonth() const { return oldestMonth; }
    int firstSlot() const { return oldestSlot; }
    // The cell of a calendar month, or null when the cache does not hold it.
    const Cell *cell(int year, int month) const;
    int currentYear() const { return builtYear; }

private:
    int measured = 0;
    std::array<int, periodCount> inPeriod{};
    std::array<Extreme, QuantityCount> highs;
    std::array<Extreme, QuantityCount> lows;
    int oldestYear = 0;
    int oldestMonth = 0;
    int oldestSlot = 0;
    int builtYear = 0;
    std::array<std::array<Cell, 12>, 6> cells{};
};
