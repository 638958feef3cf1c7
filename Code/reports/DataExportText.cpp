/*
 * Writes the samples of up to three places between two dates as plain text, one row per sample,
 * oldest first. A snapshot first gathers names, units and samples from the data managers; the rows
 * are then made from the snapshot alone, in parts on several threads, and joined in order. Samples
 * are numbered by age, 0 being the newest, so a larger index is an older sample. The caller's own
 * thread does all calls to getSampleByIndex(), while the caches are also read from the worker
 * threads.
 */
#include "DataExportText.h"
#include "base/LocalDates.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "datastore/SampleCache.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>

namespace {
// This table and the two below are indexed by the item number, so all three have to keep the same
// order. The trailing comma and space matter to getTitleString(), which turns the last pair into a
// full stop.
const char *const columnHeaders[DataExportText::ItemCount] = {
    "Time, ",       "Conditions, ", "Temperature, ", "Dewpoint, ",
    "Wind speed, ", "Direction, ",  "Pressure, ",    "Precipitation, "};
const char *const defaultTitles[DataExportText::ItemCount] = {
    "Time",       "Conditions", "Temperature", "Dewpoint",
    "Wind speed", "Direction",  "Pressure",    "Precipitation"};
const char *const itemNames[DataExportText::ItemCount] = {
    "time",      "conditions",    "temperature", "dewpoint",
    "windspeed", "winddirection", "pressure",    "precipitation"};

// One line of the export in UTF-8, built in place and added to the text at once.
class RowText
{
public:
    // Text that no longer fits is cut at the end of the row's buffer instead of being written past
    // it.
    void add(const char *begin, const char *end)
    {
        const size_t size = std::min(size_t(end - begin), row.size() - length);
        std::memcpy(row.data() + length, begin, size);
        length += size;
    }
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.constData() + bytes.size()); }
    void add(QStringView text) { add(text.toUtf8()); }
    // For literals: N counts the closing zero, which is not copied, so "N/A" adds three bytes.
    template <size_t N> void add(const char (&text)[N]) { add(text, text + N - 1); }
    void addNumber(float value)
    {
        char buffer[DataExportText::valueTextSize];
        add(buffer, DataExportText::valueText(value, buffer));
    }
    // "%d-%b-%Y at %H:%M" of an instant in local time, as NivoFormat::formatDate writes it,
    // without making a date object per row.
    // The same of the wall time a slot stands for.
    void addDate(const SlotTime &slot)
    {
        // Called only with a valid slot, so the month is within the table.
        static const char *const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char buffer[32];
        char *out = buffer;
        auto two = [&out](int value) {
            *out++ = char('0' + value / 10 % 10);
            *out++ = char('0' + value % 10);
        };
        two(slot.day());
        *out++ = '-';
        out = std::copy_n(monthNames[(slot.month - 1) % 12], 3, out);
        *out++ = '-';
        // Day and month with their dashes take 7 characters, and the year may run up to position
        // 16. The 9 characters of " at HH:MM" then end at 25 at most, inside the 32.
        out = std::to_chars(out, buffer + 16, slot.year).ptr;
        out = std::copy_n(" at ", 4, out);
        two(slot.hour());
        *out++ = ':';
        two(slot.minute());
        add(buffer, out);
    }
    void addDate(double secondsSinceReference)
    {
        static const char *const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // floor() rather than a plain cast, which rounds towards zero: an instant half a second
        // before 1970 belongs to second -1, not 0.
        const time_t unix =
            time_t(std::floor(secondsSinceReference + NivoTime::referenceEpochOffset));
        tm local{};
        // A time the C library cannot break down takes the slower route through a date object.
        if (!localtime_r(&unix, &local)) {
            add(NivoFormat::formatDate(QStringLiteral("%d-%b-%Y at %H:%M"),
                                       NivoTime::toDateTime(secondsSinceReference)));
            return;
        }
        char buffer[32];
        char *out = buffer;
        auto two = [&out](int value) {
            *out++ = char('0' + value / 10 % 10);
            *out++ = char('0' + value % 10);
        };
        two(local.tm_mday);
        *out++ = '-';
        out = std::copy_n(monthNames[local.tm_mon % 12], 3, out);
        *out++ = '-';
        out = std::to_chars(out, buffer + 16, local.tm_year + 1900).ptr;
        out = std::copy_n(" at ", 4, out);
        two(local.tm_hour);
        *out++ = ':';
        two(local.tm_min);
        add(buffer, out);
    }
    void addConditions(const WeatherSample &sample)
    {
        // The text may fill its whole field without a closing zero, so the length is looked for
        // within the field only.
        const size_t size = strnlen(sample.conditions, WeatherSample::conditionsSize);
        if (size == 0) {
            add("N/A");
            return;
        }
        const char *begin = sample.conditions;
        if (std::all_of(begin, begin + size, [](char c) { return uchar(c) < 0x80; }))
            add(begin, begin + size);
        else   // as the text reads: a byte that is not UTF-8 becomes U+FFFD
            add(sample.conditionsString().toUtf8());
    }
    // Emptying the row here lets one RowText serve all rows of a part without a new allocation for
    // each.
    void appendTo(QByteArray *text)
    {
        text->append(row.data(), qsizetype(length));
        length = 0;
    }

private:
    // Eight items: a date, a conditions text of at most 127 bytes (three times that with each
    // byte replaced), six numbers, separators.
    std::array<char, 2048> row{};
    size_t length = 0;
};

// The value of an item of a sample, as the data manager's accessors give it.
float convertedValue(const NivoUnits &manager, const WeatherSample &sample, int item)
{
    // Takes the units as an argument, so the worker threads can convert with a place's copied
    // units and need no data manager. The wind direction stays in degrees.
    switch (item) {
    case DataExportText::ItemTemperature:
        return manager.convert(sample.temperature_C, SelectorTemperature);
    case DataExportText::ItemDewpoint:
        return manager.convert(sample.dewpoint_C, SelectorDewpoint);
    case DataExportText::ItemWindspeed:
        return manager.convert(sample.windspeed_kmh, SelectorWindspeed);
    case DataExportText::ItemWinddirection:
        return sample.winddirection_degrees;
    case DataExportText::ItemPressure:
        return manager.convert(sample.pressure_mB, SelectorPressure);
    case DataExportText::ItemPrecipitation:
        return manager.convert(sample.precipitation_mm, SelectorPrecipitation);
    default:
        return 0.0f;
    }
}

// Time and conditions have no numeric selector; getDataString() handles both before it asks for
// one.
DataSelector selectorOfItem(int item)
{
    switch (item) {
    case DataExportText::ItemTemperature:
        return SelectorTemperature;
    case DataExportText::ItemDewpoint:
        return SelectorDewpoint;
    case DataExportText::ItemWindspeed:
        return SelectorWindspeed;
    case DataExportText::ItemWinddirection:
        return SelectorWinddirection;
    case DataExportText::ItemPressure:
        return SelectorPressure;
    case DataExportText::ItemPrecipitation:
        return SelectorPrecipitation;
    default:
        return SelectorNone;
    }
}
}   // namespace

DataExportText::DataExportText(DataManagerLookup lookup) : managers(std::move(lookup))
{
    for (const char *title : defaultTitles)
        titles.append(L(title));
}

DataExportText::Items DataExportText::allItems()
{
    Items all;
    all.fill(true);
    return all;
}

QString DataExportText::itemName(int item)
{
    return item >= 0 && item < ItemCount ? QString::fromLatin1(itemNames[item]) : QString();
}

void DataExportText::setFromDate(const QString &text)
{
    setFromDate(NaturalDateParser::dateOrNow(text, &fromUnderstood));
}

void DataExportText::setToDate(const QString &text)
{
    setToDate(NaturalDateParser::dateOrNow(text, &toUnderstood));
}

// The date and its text are set together: the export works with the date, the summary and the file
// name with the text. The overloads taking a text end up here too.
void DataExportText::setFromDate(const QDateTime &date)
{
    fromDate = date;
    fromDateStr = LocalDates::dateTime(date);
}

void DataExportText::setToDate(const QDateTime &date)
{
    toDate = date;
    toDateStr = LocalDates::dateTime(date);
}

int DataExportText::sampleCount() const
{
    if (!fromDate.isValid() || !toDate.isValid())
        return 0;
    // One sample per 15 minutes, or 900000 ms, so a full day counts 96. This is reckoned from the
    // dates alone, whatever the places hold. Reversed dates come out as -1 at the lowest, which
    // callers treat like 0: nothing to export.
    const qint64 count = (toDate.toMSecsSinceEpoch() - fromDate.toMSecsSinceEpoch()) / 900000;
    return int(std::clamp<qint64>(count, -1, std::numeric_limits<int>::max()));
}

bool DataExportText::canExport() const
{
    return sampleCount() > 0 && std::find(items.begin(), items.end(), true) != items.end();
}

QString DataExportText::updateSummary() const
{
    const int samples = sampleCount();
    if (samples <= 0)
        return L("Can't export yet, date range is not sensible.");
    QString summary = NivoFormat::format(L("Export from %@ to %@ (%i samples) the following data:"),
                                         {fromDateStr, toDateStr, samples});
    if (std::find(items.begin(), items.end(), true) == items.end())
        return summary + L("\nNone. Please select data to export.\n");
    return summary + buildDataExportString();
}

// Looks only at the items after this one; whether the item itself is ticked is for the caller to
// know.
bool DataExportText::isLastItem(int item) const
{
    for (int k = item + 1; k < ItemCount; ++k) {
        if (items[size_t(k)])
            return false;
    }
    return true;
}

// Joins the ticked titles into a sentence. Time, temperature and pressure give "Time, temperature
// and pressure."; a single item gets neither comma nor "and", because the joining word is added
// only once a title stands before it.
QString DataExportText::buildDataExportString() const
{
    QString list = QStringLiteral("\n\n");
    int ticked = 0;
    for (int k = 0; k < ItemCount; ++k) {
        if (!items[size_t(k)])
            continue;
        QString title = titles.value(k).toLower();
        if (ticked == 0 && !title.isEmpty())
            title[0] = title[0].toUpper();
        if (ticked > 0)
            list += isLastItem(k) ? L(" and ") : QStringLiteral(", ");
        list += title;
        ++ticked;
        if (isLastItem(k))
            list += QStringLiteral(".\n");
    }
    return list;
}

QString DataExportText::getTitleString() const
{
    QString header;
    for (int k = 0; k < ItemCount; ++k) {
        if (items[size_t(k)])
            header += L(columnHeaders[k]);
    }
    // "Time, Temperature, " becomes "Time, Temperature. ".
    if (header.endsWith(QLatin1String(", ")))
        header.replace(header.size() - 2, 2, QStringLiteral(". "));
    return L("Oldest sample is first. Order of data (left to right) is:\n") + header +
           QStringLiteral("\n");
}

QString DataExportText::createData() const
{
    // The menu position plus one is a set of bits, one for each place: position 0 gives 1, the
    // first place; position 2 gives 3, the first two; position 6 gives 7, all three.
    const qint64 menu = SettingsStore::sharedInstance()->integerForKey(Keys::exportLocationMenu);
    return createData(int(menu + 1));
}

QString DataExportText::createData(int locationSet) const
{
    return QString::fromUtf8(createDataUtf8(locationSet));
}

QByteArray DataExportText::createDataUtf8(int locationSet) const
{
    logEntry(L("Processing data export"));
    // Nothing changes the places meanwhile, so the rows are made straight from the caches.
    bool complete = true;
    // Here the cached samples are not copied beforehand; each worker reads the stretch it needs.
    // The snapshot lives to the end of this statement, which the rows pointing into it rely on.
    QByteArray text = createDataUtf8(*takeSnapshot(locationSet, true), nullptr, &complete);
    // A cache handed out fewer samples than expected, so this text has gaps. It is dropped and
    // made again from a snapshot that copies each sample first.
    if (!complete)
        text = createDataUtf8(*takeSnapshot(locationSet));
    logEntry(L("Finished processing data export"));
    return text;
}

// Empty samples count too. That matches the progress counter, which also moves on for samples that
// give no row, so a complete run ends at this number.
qint64 DataExportText::Snapshot::sampleCount() const
{
    qint64 count = 0;
    for (const std::unique_ptr<Place> &place : places) {
        if (place)
            count += qint64(place->count);
    }
    return count;
}

std::unique_ptr<DataExportText::Snapshot> DataExportText::takeSnapshot(int locationSet) const
{
    return takeSnapshot(locationSet, false);
}

std::unique_ptr<DataExportText::Snapshot> DataExportText::takeSnapshot(int locationSet,
                                                                       bool readCacheLater) const
{
    auto snapshot = std::make_unique<Snapshot>();
    SettingsStore *settings = SettingsStore::sharedInstance();
    snapshot->createdAt = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    snapshot->showLocation = settings->boolForKey(Keys::exportShowLocationCheckBox);
    snapshot->showHeader = settings->boolForKey(Keys::exportShowHeaderCheckBox);
    std::vector<SampleRead> reads;
    for (int location = 0; location < 3; ++location) {
        // Bit 0 stands for the first place: a set of 5 takes the first and the third.
        if (!(locationSet & (1 << location)))
            continue;
        NivoDataManager *manager = managers(location);
        if (!manager)
            continue;
        // Each location's own cache turns the dates into its indices.
        snapshotPlace(snapshot.get(), location, manager->getIndexFromdate(fromDate),
                      manager->getIndexFromdate(toDate), &reads);
    }
    // The lazy way copies just what the caches lack and leaves the rest to appendRows(); the other
    // copies everything now.
    if (readCacheLater)
        readUncachedSamples(&reads);
    else
        readSamples(&reads);
    return snapshot;
}

// Fills each place's samples, first from the caches in parallel, then one by one for what they
// lack. With 10000 samples the pieces hold 4096, 4096 and 1808; if the second yields only 1000,
// the cached run ends at 5096 and the rest comes from the data manager.
void DataExportText::readSamples(std::vector<SampleRead> *reads)
{
    // The cached samples in pieces on several threads: a cache holds its indices from 0 on
    // without a gap, so what the pieces read reaches as far as the first piece cut short.
    constexpr int piece = 4096;
    struct Job
    {
        SampleRead *read;
        int first;
        int last;
        qint64 got = 0;
    };
    std::vector<Job> jobs;
    for (SampleRead &read : *reads) {
        read.place->count = size_t(read.last - read.first + 1);
        // Sized before the threads start, as each of them writes straight into its own stretch of
        // this vector.
        read.place->samples.resize(read.place->count);
        for (qint64 first = read.first; first <= read.last; first += piece)
            jobs.push_back(
                {&read, int(first), int(std::min<qint64>(first + piece - 1, read.last))});
    }
    // Each thread draws the next job number from here, so no job is done twice and a slow piece
    // does not hold up the others.
    std::atomic<size_t> nextJob = 0;
    const auto work = [&] {
        for (size_t k = nextJob++; k < jobs.size(); k = nextJob++) {
            Job &job = jobs[k];
            const SampleCache *cache = job.read->manager->sampleCache();
            job.got = cache ? cache->readRange(job.first, job.last,
                                               job.read->place->samples.data() +
                                                   (job.first - job.read->first))
                            : 0;
        }
    };
    // The calling thread works as well, which is why the loop below starts at 1. Without jobs no
    // thread is started and work() returns at once.
    const size_t threads =
        std::min<size_t>(size_t(std::clamp(QThread::idealThreadCount(), 1, 16)), jobs.size());
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    // -1 means that no piece has been cut short so far.
    for (SampleRead &read : *reads)
        read.cached = -1;
    // The jobs of a place stand in rising index order, so the first short one marks the end of the
    // cached run; whatever later pieces read is fetched again below.
    for (const Job &job : jobs) {
        SampleRead &read = *job.read;
        if (read.cached >= 0)
            continue;   // cut short already
        if (job.got < job.last - job.first + 1)
            read.cached = job.first - read.first + job.got;
    }
    // What lies beyond the cached months, index by index.
    for (SampleRead &read : *reads) {
        if (read.cached < 0)
            read.cached = read.last - read.first + 1;
        for (qint64 i = read.first + read.cached; i <= read.last; ++i)
            read.place->samples[size_t(i - read.first)] = read.manager->getSampleByIndex(int(i));
    }
}

// Finds how many samples from the first index on are cached, by halving, and copies only those
// beyond. With 10 samples of which 6 are cached, the tries are 5 (held), 8 (not), 6 (held) and 7
// (not), which leaves 6 cached and 4 to copy.
void DataExportText::readUncachedSamples(std::vector<SampleRead> *reads)
{
    for (SampleRead &read : *reads) {
        Place &place = *read.place;
        place.count = size_t(read.last - read.first + 1);
        place.cache = read.manager->sampleCache();
        // A cache holds its indices from 0 on without a gap: the longest run from the first
        // index that it holds.
        size_t low = 0;
        // Without a built cache the search ends at 0 and every sample comes from the data manager.
        size_t high = place.cache && place.cache->isBuilt() ? place.count : 0;
        while (low < high) {
            // Rounded up, so that low moves on when the two are neighbours: with 3 and 4 the
            // middle is 4. Rounded down it would stay 3 and the loop would never end.
            const size_t middle = (low + high + 1) / 2;
            if (place.cache->slotOfIndex(read.first + int(middle) - 1) >= 0)
                low = middle;
            else
                high = middle - 1;
        }
        place.cachedCount = low;
        place.samples.resize(place.count - place.cachedCount);
        for (size_t k = place.cachedCount; k < place.count; ++k)
            place.samples[k - place.cachedCount] =
                read.manager->getSampleByIndex(read.first + int(k));
    }
}

// Collects what the rows of one place need and notes in reads which indices are to be fetched.
// Nothing is added for a place that is not in use.
void DataExportText::snapshotPlace(Snapshot *snapshot, int location, int fromIndex, int toIndex,
                                   std::vector<SampleRead> *reads) const
{
    NivoDataManager *manager = managers(location);
    if (!manager || !manager->isLocationInUse())
        return;
    auto place = std::make_unique<Place>();
    place->name = SettingsStore::sharedInstance()->stringForKey(Keys::Location.ofIndex(location));
    const NivoUnits &units = manager->getUnits();
    // Copied field by field, so the worker threads do not have to ask the data manager.
    place->units.t_units_type = units.t_units_type;
    place->units.d_units_type = units.d_units_type;
    place->units.p_units_type = units.p_units_type;
    place->units.w_units_type = units.w_units_type;
    place->units.winddirection_units_type = units.winddirection_units_type;
    place->units.precipitation_units_type = units.precipitation_units_type;
    place->units.rh_units_type = units.rh_units_type;
    place->lastSampleTime = manager->getTIofLastSample();
    // Oldest first down to, not including, the index of the end date.
    const qint64 start = std::min<qint64>(fromIndex, manager->getOldestIndex());
    place->newestIndex = toIndex + 1;
    place->oldestSlot = manager->slotTimeOfIndex(int(start));
    // With an empty range nothing is read, but the place still goes into the snapshot, and its
    // name and titles can appear without rows.
    if (start > toIndex)
        reads->push_back({place.get(), manager, toIndex + 1, int(start)});
    // The move hands over ownership only; the place stays where it is in memory, so the pointer
    // stored in reads remains valid.
    snapshot->places[size_t(location)] = std::move(place);
}

QString DataExportText::createData(const Snapshot &snapshot, std::atomic<qint64> *progress) const
{
    return QString::fromUtf8(createDataUtf8(snapshot, progress));
}

QByteArray DataExportText::createDataUtf8(const Snapshot &snapshot,
                                          std::atomic<qint64> *progress) const
{
    bool complete = true;
    return createDataUtf8(snapshot, progress, &complete);
}

QByteArray DataExportText::createDataUtf8(const Snapshot &snapshot, std::atomic<qint64> *progress,
                                          bool *complete) const
{
    QByteArray text =
        (L("Nivo Data Export created at ") +
         NivoFormat::formatDate(QStringLiteral("%H:%M:%S %d-%b-%y"), snapshot.createdAt) +
         QStringLiteral("\n\n"))
            .toUtf8();
    // Filled completely before writeRowParts(), whose jobs keep pointers to the elements; growing
    // the vector later would leave them dangling.
    std::vector<RowParts> places;
    for (const std::unique_ptr<Place> &place : snapshot.places) {
        if (place)
            places.push_back(rowPartsOf(*place));
    }
    *complete = writeRowParts(&places, progress);
    qsizetype length = text.size();
    for (const RowParts &rows : places) {
        length += 400;   // the place's name, the titles, the rule under it
        for (const QByteArray &part : rows.texts)
            length += part.size();
    }
    text.reserve(length);
    for (const RowParts &rows : places)
        appendPlace(&text, snapshot, rows);
    return text;
}

// One place alone, by index and without the line saying when the export was made. As in
// snapshotPlace(), toIndex itself is left out; a place not in use gives an empty text.
QString DataExportText::createDataForLocation(int location, int fromIndex, int toIndex) const
{
    Snapshot snapshot;
    SettingsStore *settings = SettingsStore::sharedInstance();
    snapshot.showLocation = settings->boolForKey(Keys::exportShowLocationCheckBox);
    snapshot.showHeader = settings->boolForKey(Keys::exportShowHeaderCheckBox);
    std::vector<SampleRead> reads;
    snapshotPlace(&snapshot, location, fromIndex, toIndex, &reads);
    readSamples(&reads);
    QByteArray text;
    if (const Place *place = snapshot.places[size_t(location)].get()) {
        std::vector<RowParts> rows = {rowPartsOf(*place)};
        writeRowParts(&rows, nullptr);
        appendPlace(&text, snapshot, rows.front());
    }
    return QString::fromUtf8(text);
}

namespace {
// Steps a slot as SlotTime::next does, knowing the length of its month.
class SlotSteps
{
public:
    explicit SlotSteps(SlotTime first) : slot(first) { measure(); }
    const SlotTime &current() const { return slot; }
    void step()
    {
        // An invalid slot stays as it is, and its rows get their time from the sample index
        // instead.
        if (!slot.isValid())
            return;
        // The slot counts quarter hours from the start of the month, 96 a day, so a month of 30
        // days ends with slot 2879. After December the month becomes 12 % 12 + 1 = 1 and the year
        // goes up.
        if (++slot.slot >= monthSlots) {
            slot.slot = 0;
            slot.year = slot.month == 12 ? slot.year + 1 : slot.year;
            slot.month = slot.month % 12 + 1;
            measure();
        }
    }

private:
    void measure()
    {
        // Worked out only when the month changes, which spares a date object per row.
        monthSlots = slot.isValid() ? QDate(slot.year, slot.month, 1).daysInMonth() * 96 : 0;
    }
    SlotTime slot;
    int monthSlots = 0;
};

constexpr size_t rowsPerPart = 2048;
}   // namespace

// Writes the rows of samples first down to last, where first is the older and larger number. False
// means that the cache fell short; no row has been written then.
bool DataExportText::appendRows(QByteArray *text, const Place &place, size_t first, size_t last,
                                SlotTime slotOfFirst, std::vector<WeatherSample> *buffer,
                                std::atomic<qint64> *progress) const
{
    // samples[k - last] is sample k.
    const WeatherSample *samples = nullptr;
    if (place.cachedCount == 0) {
        samples = place.samples.data() + last;
    } else {
        buffer->resize(first - last + 1);
        if (last < place.cachedCount) {
            // The part may straddle the end of the cached run. With 5000 cached and a part from
            // 6000 down to 3953, the cache supplies 3953 to 4999 and the copied samples 5000 to
            // 6000, 2048 in all.
            const size_t newest = std::min(first, place.cachedCount - 1);
            const int wanted = int(newest - last + 1);
            if (place.cache->readRange(place.newestIndex + int(last),
                                       place.newestIndex + int(newest), buffer->data()) != wanted)
                return false;
        }
        for (size_t k = std::max(last, place.cachedCount); k <= first; ++k)
            (*buffer)[k - last] = place.samples[k - place.cachedCount];
        samples = buffer->data();
    }
    const std::string_view separator =
        doing_export ? std::string_view("\t") : std::string_view(", ");
    RowText row;
    size_t done = 0;
    SlotSteps steps(slotOfFirst);
    // The test comes before the decrement, so the unsigned counter also stops properly when last
    // is 0.
    for (size_t k = first + 1; k-- > last;) {
        const WeatherSample &sample = samples[k - last];
        // Stepped before empty samples are skipped; otherwise the rows after a gap would carry too
        // early a time.
        if (k != first)
            steps.step();
        // Reported in lots of 1024, so the threads seldom touch the shared counter; the remainder
        // follows after the loop. 1500 samples add 1024 and then 476.
        if (progress && (++done & 1023) == 0)
            progress->fetch_add(1024, std::memory_order_relaxed);
        if (sample.validation == SampleEmpty || sample.validation == SampleVoid)
            continue;
        const SlotTime &slot = steps.current();
        const int index = place.newestIndex + int(k);
        for (int item = 0; item < ItemCount; ++item) {
            if (!items[size_t(item)])
                continue;
            if (item == ItemTime && slot.isValid())
                row.addDate(slot);
            else if (item == ItemTime)
                row.addDate(place.lastSampleTime - 900.0 * index);
            else if (item == ItemConditions)
                row.addConditions(sample);
            else
                row.addNumber(convertedValue(place.units, sample, item));
            // Follows every item, the last one included, so each row ends with a separator before
            // the line end.
            row.add(separator.data(), separator.data() + separator.size());
        }
        row.add("\n");
        row.appendTo(text);
    }
    if (progress)
        progress->fetch_add(qint64(done & 1023), std::memory_order_relaxed);
    return true;
}

// Walks the slots once and notes the one each part starts with, so that a worker can begin in the
// middle without counting from the oldest. 5000 samples make 3 parts, starting at rows 0, 2048 and
// 4096.
DataExportText::RowParts DataExportText::rowPartsOf(const Place &place)
{
    // Oldest first, slot after slot: each row's time is the time its slot stands for.
    RowParts rows;
    rows.place = &place;
    const size_t total = place.count;
    const size_t parts = (total + rowsPerPart - 1) / rowsPerPart;
    rows.starts.resize(parts);
    rows.texts.resize(parts);
    SlotSteps steps(place.oldestSlot);
    for (size_t j = 0; j < total; ++j) {
        if (j > 0)
            steps.step();
        if (j % rowsPerPart == 0)
            rows.starts[j / rowsPerPart] = steps.current();
    }
    return rows;
}

// Each part is written into its own text, so the threads need no lock, and the order of the parts
// decides the order of the rows, whichever is finished first.
bool DataExportText::writeRowParts(std::vector<RowParts> *places,
                                   std::atomic<qint64> *progress) const
{
    std::vector<std::pair<RowParts *, size_t>> jobs;
    for (RowParts &rows : *places) {
        for (size_t part = 0; part < rows.texts.size(); ++part)
            jobs.emplace_back(&rows, part);
    }
    std::atomic<size_t> nextJob = 0;
    std::atomic<bool> complete = true;
    const auto work = [&] {
        // One buffer per thread, reused from part to part.
        std::vector<WeatherSample> buffer;
        for (size_t job = nextJob++; job < jobs.size(); job = nextJob++) {
            RowParts &rows = *jobs[job].first;
            const size_t part = jobs[job].second;
            const size_t total = rows.place->count;
            // Part 0 holds the oldest samples, which have the largest numbers. Of 5000, part 0
            // takes 4999 to 2952, part 1 takes 2951 to 904 and part 2 takes 903 to 0.
            const size_t first = total - 1 - part * rowsPerPart;
            const size_t last = total - std::min(total, (part + 1) * rowsPerPart);
            // 80 bytes a row is only an estimate to save reallocations; a longer text still grows.
            rows.texts[part].reserve(qsizetype(first - last + 1) * 80);
            if (!appendRows(&rows.texts[part], *rows.place, first, last, rows.starts[part], &buffer,
                            progress))
                complete = false;
        }
    };
    const size_t threads =
        std::min<size_t>(size_t(std::clamp(QThread::idealThreadCount(), 1, 16)), jobs.size());
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    return complete;
}

void DataExportText::appendPlace(QByteArray *text, const Snapshot &snapshot,
                                 const RowParts &rows) const
{
    if (snapshot.showLocation)
        *text += (L("\n\nData for ") + NivoFormat::format(L("%@ follows.\n\n"), {rows.place->name}))
                     .toUtf8();
    if (snapshot.showHeader)
        *text += getTitleString().toUtf8();
    qsizetype length = text->size();
    for (const QByteArray &part : rows.texts)
        length += part.size();
    text->reserve(length + (snapshot.showHeader ? 120 : 0));
    for (const QByteArray &part : rows.texts)
        *text += part;
    if (snapshot.showHeader)
        *text += QByteArray(120, '-');
}

// Reads a single value through the data manager, outside any snapshot. The numbers have three
// decimals, like those valueText() writes.
QString DataExportText::getDataString(int location, int item, int index) const
{
    NivoDataManager *manager = managers(location);
    if (!manager)
        return {};
    switch (item) {
    case ItemTime:
        return manager->getDateAtIndexAsString(index);
    case ItemConditions:
        return manager->get_conditions_at_index(index);
    default: {
        return NivoFormat::format(QStringLiteral("%.3f"),
                                  {double(manager->value(selectorOfItem(item), index))});
    }
    }
}

// Returns the end of the text. The integer path writes no closing zero, so callers have to use the
// returned pointer. 0.0625 times 1000 is 62.5, a tie, and the even 62 gives "0.062"; 0.1875 gives
// 187.5, and the odd 187 goes up to "0.188".
char *DataExportText::valueText(float value, char *buffer)
{
    // The exact value is m x 2^e; a thousand times it, rounded half to even, is what printf
    // writes with three decimals. Values from 2^44 on, and those not finite, go to printf.
    const quint32 bits = std::bit_cast<quint32>(value);
    const int exponent = int((bits >> 23) & 0xff);
    const quint64 mantissa = exponent == 0 ? (bits & 0x7fffff) : ((bits & 0x7fffff) | 0x800000);
    // A zero exponent field marks zero and the subnormal numbers, which have no hidden leading bit
    // and a fixed power of -149.
    const int e = exponent == 0 ? -149 : exponent - 150;
    if (exponent == 0xff || e > 20) {
        const int written = std::snprintf(buffer, valueTextSize, "%.3f", double(value));
        // snprintf() returns the length it wanted, or a negative number on an error; the clamp
        // keeps the end pointer inside the buffer.
        return buffer + std::clamp(written, 0, valueTextSize - 1);
    }
    // At most 24 bits times 1000 stays below 2^34, so even the largest shift to the left, 20, fits
    // into 64 bits.
    const quint64 thousand = mantissa * 1000;
    quint64 q = 0;
    if (e >= 0) {
        q = thousand << e;
    } else if (-e < 35) {
        const int s = -e;
        q = thousand >> s;
        const quint64 rest = thousand & ((quint64(1) << s) - 1);
        const quint64 half = quint64(1) << (s - 1);
        if (rest > half || (rest == half && (q & 1)))
            ++q;
    }
    char *out = buffer;
    // The sign bit rather than a comparison with 0, so that -0.0001 gives "-0.000", as printf
    // writes it.
    if (std::signbit(value))
        *out++ = '-';
    // The limit keeps room for the point and the three decimals.
    out = std::to_chars(out, buffer + valueTextSize - 5, q / 1000).ptr;
    const int fraction = int(q % 1000);
    *out++ = '.';
    *out++ = char('0' + fraction / 100);
    *out++ = char('0' + fraction / 10 % 10);
    *out++ = char('0' + fraction % 10);
    return out;
}

QString DataExportText::proposedFileName() const
{
    QString name = NivoFormat::format(L("Nivo Export %@ to %@.txt"), {fromDateStr, toDateStr});
    name.remove(u':');
    // The short date form has slashes, which would make folders of the name.
    name.replace(u'/', u'-');
    return name;
}

bool DataExportText::writeFile(const QString &path, const QString &text, QString *error)
{
    return writeFile(path, text.toUtf8(), error);
}

// QSaveFile writes to a temporary file and puts it in place of the target only in commit(), so a
// failed write leaves an existing file as it was.
bool DataExportText::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // A short write, on a full disk for instance, counts as a failure just like an error.
    if (file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
