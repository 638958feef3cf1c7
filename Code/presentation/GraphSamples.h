#pragma once
#include "datastore/DataSelector.h"
#include "datastore/MinMaxStruct.h"
#include "datastore/NivoUnits.h"
#include "datastore/WeatherSample.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NivoDataManager;

// What the graphs of one place show over the span on screen: each quantity in the person's
// units and the validation code of every slot from the newest shown (offset 0) to the oldest
// (offset display length), and the place's range over the span. A slot with nothing measured
// (never written, outside the history, or a placeholder from before the place's first reading)
// has the code SampleEmpty or SampleVoid and is drawn as a gap.
struct GraphSeries
{
    std::vector<quint8> codes;
    std::array<std::vector<float>, 10> values;   // by DataSelector; 8 (daily total) uses 7
    int slotOfDayOfOldest = 0;                   // slot within its day of the oldest offset
    MinMaxStruct range;                          // the range the graphs draw (converted)
    // The largest running daily total the daily-rain graph reaches: the days it draws start
    // at the oldest slot shown, which the period range may not reach.
    float dailyTotalPeak = 0;
    int readingsInView = 0;   // real readings among the slots shown
    int firstReading = -1;    // sample index of the place's first reading; -1 before it

    static bool isGap(int code) { return code == SampleEmpty || code == SampleVoid; }

    int scroll = -1;
    unsigned length = 0;
    double lastSampleTime = 0;
    quint64 generation = 0;
};

// The graphs' way to the places' samples. A paint reads only what the sample caches hold: the
// samples of a span are read once and shared by every graph until the data, the span or the
// scroll position change (invalidate() after every change of the data).
class GraphSamples final
{
    Q_DISABLE_COPY_MOVE(GraphSamples)
public:
    using ManagerLookup = std::function<NivoDataManager *(int locationIndex)>;

    explicit GraphSamples(ManagerLookup managers) : lookup(std::move(managers)) {}
    ~GraphSamples();

    // The places' spans of length slots up to the newest, read now, with everything else the
    // graphs ask of the places: graphs drawn from the copy (at scroll 0 and that length) touch
    // no data manager, so they can be drawn on another thread while the places go on (the
    // settings read there through a SettingsStore::ThreadView).
    static std::unique_ptr<GraphSamples> frozenCopy(const ManagerLookup &managers, unsigned length);

    NivoDataManager *manager(int locationIndex) const;
    static bool isLocationInUse(int locationIndex);
    // Unit type of a quantity (the units of location 1, as the rest of the program shows them).
    int unitsOf(DataSelector selector) const;
    // A metric value in the units the graphs show (location 1's, as unitsOf).
    float convert(float value, DataSelector selector) const;

    // The samples of a place in use from scroll (newest) over length + 1 slots; none for a
    // place not in use or without data manager.
    const GraphSeries *series(int locationIndex, unsigned scroll, unsigned length);
    // Reads the spans of every place in use that needs it at once, each on a thread of its
    // own, so that the series() that follow find them read.
    void prepare(unsigned scroll, unsigned length);
    void invalidate() { ++generation; }
    // The validation code of the place's newest sample; SampleVoid without one.
    int newestCode(int locationIndex) const;

    // The furthest the graphs may scroll back: the span of length slots whose oldest slot is the
    // first reading of the places in use (0 before any), kept inside what the caches hold.
    quint32 oldestIndex(unsigned length) const;
    // The date of the newest slot shown: the last sample of the first place in use, less the
    // scroll; none when no place is in use or it has no sample yet.
    std::optional<QDateTime> scrolledDate(unsigned scroll) const;

private:
    bool isStale(int locationIndex, const NivoDataManager *place, unsigned scroll,
                 unsigned length) const;
    // Touches nothing but the place's own series and buffer, and reads only its data manager.
    void fill(int locationIndex, NivoDataManager *place, unsigned scroll, unsigned length);

    // What a frozen copy answers in place of the places.
    struct Frozen
    {
        NivoUnits units;
        bool haveUnits = false;
        unsigned length = 0;
        std::array<bool, 3> held{};
        std::array<int, 3> newest{};
        std::array<std::optional<QDateTime>, 3> lastDate;
    };

    ManagerLookup lookup;
    std::unique_ptr<Frozen> frozen;
    std::array<GraphSeries, 3> cached;
    std::array<std::vector<WeatherSample>, 3> spanSamples;   // a place's samples being filled
    quint64 generation = 1;
};
