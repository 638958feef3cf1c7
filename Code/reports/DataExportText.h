#pragma once
#include "DataManagerLookup.h"
#include "datastore/NivoUnits.h"
#include "datastore/SlotTime.h"
#include "datastore/WeatherSample.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

class NivoDataManager;
class SampleCache;

// The text of a data export: the summary the export window shows, and the export itself, one
// line per stored sample of each chosen location, oldest first, with the chosen quantities in
// the user's units. Separators are tabs for a file and ", " for the preview.
class DataExportText final
{
public:
    enum Item
    {
        ItemTime,
        ItemConditions,
        ItemTemperature,
        ItemDewpoint,
        ItemWindspeed,
        ItemWinddirection,
        ItemPressure,
        ItemPrecipitation,
        ItemCount
    };
    using Items = std::array<bool, ItemCount>;

    // What an export reads of the places and the settings, taken at once on the thread that
    // owns the places, so that the text can then be made on any thread.
    struct Place
    {
        QString name;
        NivoUnits units;
        double lastSampleTime = 0;   // beyond the history index i is lastSampleTime - 900 i
        int newestIndex = 0;         // samples[k] is the sample of index newestIndex + k
        SlotTime oldestSlot;         // the slot of the oldest sample, when known
        size_t count = 0;            // samples from newestIndex on
        // Sample k is samples[k - cachedCount]; those before cachedCount are read from the cache
        // as the text is made (for a snapshot taken to be made on another thread: none).
        const SampleCache *cache = nullptr;
        size_t cachedCount = 0;
        std::vector<WeatherSample> samples;
    };
    struct Snapshot
    {
        QDateTime createdAt;
        bool showLocation = false;
        bool showHeader = false;
        std::array<std::unique_ptr<Place>, 3> places;   // null: not exported
        qint64 sampleCount() const;
    };

    explicit DataExportText(DataManagerLookup managers);

    // A text the date parser does not understand is the current time.
    void setFromDate(const QString &text);
    void setToDate(const QString &text);
    void setFromDate(const QDateTime &date);
    void setToDate(const QDateTime &date);
    void setItems(const Items &ticked) { items = ticked; }
    // The check box titles (the summary's item list); the defaults are the column names.
    void setTitles(const QStringList &newTitles) { titles = newTitles; }
    void setForFile(bool file) { doing_export = file; }

    // Whole slots from the start to the end date.
    int sampleCount() const;
    // A sensible range and at least one item: the export and preview buttons work.
    bool canExport() const;
    QString updateSummary() const;
    QString buildDataExportString() const;
    bool isLastItem(int item) const;
    QString getTitleString() const;
    // The whole export of the locations of the bit set (bit 0 = location 1); without one, of
    // the setting exportLocationMenu + 1.
    QString createData() const;
    QString createData(int locationSet) const;
    QString createDataForLocation(int location, int fromIndex, int toIndex) const;
    // The same in two steps: the snapshot of the locations of the bit set (on the places'
    // thread), then its text, on any thread. progress, when given, counts the samples done.
    std::unique_ptr<Snapshot> takeSnapshot(int locationSet) const;
    QString createData(const Snapshot &snapshot, std::atomic<qint64> *progress = nullptr) const;
    // The same texts in UTF-8, as a file holds them, made without a UTF-16 copy.
    QByteArray createDataUtf8(int locationSet) const;
    QByteArray createDataUtf8(const Snapshot &snapshot,
                              std::atomic<qint64> *progress = nullptr) const;
    QString getDataString(int location, int item, int index) const;
    // "Nivo Export <from> to <to>.txt" without colons.
    QString proposedFileName() const;
    // Writes the text whole and atomically; false with the reason when it could not.
    static bool writeFile(const QString &path, const QString &text, QString *error);
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error);

    // A value as "%.3f" writes it, into a buffer of valueTextSize; returns the end of the text.
    static constexpr int valueTextSize = 64;
    static char *valueText(float value, char *buffer);

    static QString itemName(int item);   // the command-line name: "time", "windspeed" ...
    static Items allItems();

    QDateTime fromDate;
    QDateTime toDate;
    QString fromDateStr;
    QString toDateStr;
    bool fromUnderstood = true;
    bool toUnderstood = true;

private:
    // The samples of a place from index first to last, taken after the rest of the snapshot.
    struct SampleRead
    {
        Place *place = nullptr;
        NivoDataManager *manager = nullptr;
        int first = 0;
        int last = 0;
        qint64 cached = 0;   // read from the cache
    };
    // A snapshot that reads the cached samples only when the text is made, on this thread.
    std::unique_ptr<Snapshot> takeSnapshot(int locationSet, bool readCacheLater) const;
    // false when a place read later found fewer cached samples than the snapshot counted.
    QByteArray createDataUtf8(const Snapshot &snapshot, std::atomic<qint64> *progress,
                              bool *complete) const;
    void snapshotPlace(Snapshot *snapshot, int location, int fromIndex, int toIndex,
                       std::vector<SampleRead> *reads) const;
    // The cached samples of every place at once (the caches are only read), then the others
    // index by index on this thread.
    static void readSamples(std::vector<SampleRead> *reads);
    // Only the samples beyond the cache; the cached ones are read as the rows are made.
    static void readUncachedSamples(std::vector<SampleRead> *reads);
    // The rows of samples[k] for k from first down to last (first >= last), the first of them
    // at the slot given.
    // The cache's samples are read into buffer; false when it held fewer than counted.
    bool appendRows(QByteArray *text, const Place &place, size_t first, size_t last, SlotTime slot,
                    std::vector<WeatherSample> *buffer, std::atomic<qint64> *progress) const;
    // A place's rows in parts of a few thousand, each from the slot it starts at.
    struct RowParts
    {
        const Place *place = nullptr;
        std::vector<SlotTime> starts;
        std::vector<QByteArray> texts;
    };
    static RowParts rowPartsOf(const Place &place);
    // Writes the parts of every place, on several threads.
    bool writeRowParts(std::vector<RowParts> *places, std::atomic<qint64> *progress) const;
    void appendPlace(QByteArray *text, const Snapshot &snapshot, const RowParts &rows) const;

    DataManagerLookup managers;
    Items items = allItems();
    QStringList titles;
    bool doing_export = false;
};
