#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "datastore/MonthColumn.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/NivoDataManager.h"
#include "datastore/SampleCache.h"

#include <QRandomGenerator>
#include <QtTest>
#include <bit>

// The cache keeps its samples compact; every reader must still get back exactly what the month
// files hold: the same float and double bits, the same codes, the same conditions text.
class tst_CompactSampleCache final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readersMatchTheMonthFiles();
    void distinctTextsAreKeptOnce_data();
    void distinctTextsAreKeptOnce();
    void longMultiByteText_data();
    void longMultiByteText();
    void columnsKeepEveryValue_data();
    void columnsKeepEveryValue();
    void writesWidenTheCurrentMonth();
};

namespace {
// Empty when both samples hold the same bits, else the first field that differs.
QString difference(const WeatherSample &a, const WeatherSample &b)
{
    const std::pair<const char *, std::pair<float, float>> floats[] = {
        {"temperature", {a.temperature_C, b.temperature_C}},
        {"dewpoint", {a.dewpoint_C, b.dewpoint_C}},
        {"windspeed", {a.windspeed_kmh, b.windspeed_kmh}},
        {"pressure", {a.pressure_mB, b.pressure_mB}},
        {"winddirection", {a.winddirection_degrees, b.winddirection_degrees}},
        {"windchill", {a.windchill_C, b.windchill_C}},
        {"rh", {a.rh, b.rh}},
        {"visibility", {a.visibility_km, b.visibility_km}},
        {"precipitation", {a.precipitation_mm, b.precipitation_mm}},
    };
    for (const auto &[name, values] : floats) {
        if (std::bit_cast<quint32>(values.first) != std::bit_cast<quint32>(values.second))
            return QStringLiteral("%1: %2 against %3")
                .arg(QLatin1String(name))
                .arg(values.first)
                .arg(values.second);
    }
    if (std::bit_cast<quint64>(a.time_of_sample) != std::bit_cast<quint64>(b.time_of_sample))
        return QStringLiteral("time: %1 against %2")
            .arg(a.time_of_sample, 0, 'g', 17)
            .arg(b.time_of_sample, 0, 'g', 17);
    if (a.validation != b.validation)
        return QStringLiteral("validation: %1 against %2").arg(a.validation).arg(b.validation);
    if (std::memcmp(a.conditions, b.conditions, WeatherSample::conditionsSize) != 0)
        return QStringLiteral("conditions: %1 against %2")
            .arg(a.conditionsString(), b.conditionsString());
    return {};
}

// A month of varied readings: fractional floats (negative zero among them), times with
// fractions of a second, a few hundred texts (some multi-byte), codes beyond the usual four.
QMap<int, QVariantMap> variedMonth(int year, int month, QRandomGenerator *random)
{
    static const qint64 codes[] = {0, 1, 4, 8, 4, 4, 12345, -7};
    const char *const keys[] = {"temperature_C", "dewpoint_C", "windspeed_kph", "pressure_mB",
                                "wind_chill_C",  "rh",         "visibility_km", "precipitation_mm"};
    QMap<int, QVariantMap> samples;
    const int count = MonthFilePaths::daysInMonth(year, month) * 96;
    for (int slot = 0; slot < count; ++slot) {
        QVariantMap sample = MonthDictionary::newSampleDict();
        for (const char *key : keys)
            sample.insert(QLatin1String(key), double(float(random->generateDouble() * 80 - 30)));
        sample.insert(QStringLiteral("winddirection_degrees"), slot % 97 == 0 ? -0.0 : 270.5);
        sample.insert(QStringLiteral("validation"), codes[random->bounded(8)]);
        sample.insert(QStringLiteral("time_of_sample"),
                      slot % 50 == 0 ? -1.0 : 2e8 + random->generateDouble() * 1e8);
        const int text = int(random->bounded(300));
        sample.insert(QStringLiteral("current_conditions"),
                      text == 0
                          ? QString()
                          : QStringLiteral("Bewölkt %1 · ☁").arg(text).repeated(text % 3 + 1));
        samples.insert(slot, sample);
    }
    return samples;
}
}   // namespace

void tst_CompactSampleCache::readersMatchTheMonthFiles()
{
    DataStoreTestProfile profile;
    QRandomGenerator random(9);
    for (int year = 2005; year <= 2007; ++year) {
        for (int month = 1; month <= 12 && !(year == 2007 && month > 3); ++month) {
            if (year == 2005 && month < 10)
                continue;
            QVERIFY(DataStoreTestProfile::writeMonth(0, year, month,
                                                     variedMonth(year, month, &random)));
        }
    }
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    const SampleCache *cache = manager.sampleCache();
    QVERIFY(cache && cache->isBuilt());

    int compared = 0;
    for (int y = 0; y < SampleCache::yearsCached; ++y) {
        for (int m = 0; m < 12; ++m) {
            const SampleCache::Month &range = cache->year(y).months[size_t(m)];
            if (range.start_index < 0)
                continue;
            // Read back by the property-list parser, not the fast reader the cache uses.
            const QString path = MonthFilePaths::pathForMonth(0, cache->builtYear() - y, m + 1);
            const MonthFileReader::LoadResult file = MonthFileReader::loadDictionary(path);
            QCOMPARE(file.status, MonthReadStatus::Ok);
            for (int index = range.end_index; index <= range.start_index; ++index) {
                const WeatherSample expected = file.month.sampleAt(range.start_index - index);
                const QString differs = difference(manager.getSampleByIndex(index), expected);
                QVERIFY2(
                    differs.isEmpty(),
                    qPrintable(QStringLiteral("index %1 (%2): %3").arg(index).arg(path, differs)));
                QCOMPARE(manager.isEntryValid(index), expected.validation);
                const QString text = expected.conditionsString();
                QCOMPARE(manager.get_conditions_at_index(index),
                         text.isEmpty() ? QStringLiteral("N/A") : text);
                QCOMPARE(std::bit_cast<quint32>(manager.value(SelectorWinddirection, index)),
                         std::bit_cast<quint32>(expected.winddirection_degrees));
                ++compared;
            }
        }
    }
    QCOMPARE(compared, cache->startIndex() + 1);
    QVERIFY(compared > 500 * 96);
    // A few hundred texts, each kept once whatever codes it came with.
    QCOMPARE(cache->labels().textCount(), 300);
}

void tst_CompactSampleCache::distinctTextsAreKeptOnce_data()
{
    QTest::addColumn<int>("pool");   // 0: a text of its own for every sample
    QTest::newRow("a few hundred texts") << 300;
    QTest::newRow("a text of its own for each of 80000 samples") << 0;
}

void tst_CompactSampleCache::distinctTextsAreKeptOnce()
{
    QFETCH(int, pool);
    // From May 2005 to March 2007: more samples than a 16-bit label could tell apart.
    int serial = 0;
    const auto textOf = [pool](int year, int month, int slot) {
        const int n = (year * 12 + month) * 2976 + slot;
        return QStringLiteral("Text %1").arg(pool ? n % pool : n);
    };
    const SampleCache::MonthReader reader = [&](int year, int month, WeatherSample *records,
                                                int *count) {
        if (year * 12 + month < 2005 * 12 + 5)
            return SampleCache::MonthRead::Missing;
        *count = MonthFilePaths::daysInMonth(year, month) * 96;
        for (int slot = 0; slot < *count; ++slot) {
            records[slot] = WeatherSample();
            records[slot].setConditions(textOf(year, month, slot));
            records[slot].validation = slot % 5;
            ++serial;
        }
        return SampleCache::MonthRead::Loaded;
    };
    auto cache = std::make_unique<SampleCache>();
    QVERIFY(cache->build(2007, 3, 100, 2005, 5, reader));
    QVERIFY(serial > 65536);
    QCOMPARE(cache->labels().textCount(), 1 + (pool ? pool : serial));

    for (int index = 0; index <= cache->startIndex(); ++index) {
        const std::optional<WeatherSample> sample = cache->readByIndex(index);
        QVERIFY(sample);
        const int slot = cache->slotOfIndex(index);
        QCOMPARE(sample->validation, slot % 5);
        if (index > 100)
            continue;   // older months: their year and month need the ranges; the text suffices
        QCOMPARE(sample->conditionsString(), textOf(2007, 3, slot));
    }
    // Every text read back is one that was stored, at its own place.
    const SampleCache::Month &february = cache->year(0).months[1];
    for (int index = february.end_index; index <= february.start_index; ++index) {
        QCOMPARE(cache->readByIndex(index)->conditionsString(),
                 textOf(2007, 2, february.start_index - index));
    }
    const SampleCache::Month &oldest = cache->year(2).months[4];
    QCOMPARE(cache->readByIndex(oldest.start_index)->conditionsString(), textOf(2005, 5, 0));
}

void tst_CompactSampleCache::longMultiByteText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytesKept");
    QTest::newRow("127 bytes of two-byte characters")
        << QStringLiteral("a") + QString(63, QChar(0x00E9)) << 127;
    QTest::newRow("127 bytes ending in a three-byte character")
        << QStringLiteral("a") + QString(42, QChar(0x20AC)) << 127;
    QTest::newRow("a three-byte character across byte 127 is left out")
        << QStringLiteral("ab") + QString(42, QChar(0x20AC)) << 125;
    QTest::newRow("four-byte characters")
        << QString::fromUtf8("\xF0\x9F\x8C\xA7").repeated(40) << 124;
}

void tst_CompactSampleCache::longMultiByteText()
{
    QFETCH(QString, text);
    QFETCH(int, bytesKept);
    WeatherSample reference;
    reference.setConditions(text);
    const QString expected = reference.conditionsString();
    QCOMPARE(expected.toUtf8().size(), bytesKept);
    QVERIFY(text.startsWith(expected));

    // Through a month file into the cache, and through a new reading.
    DataStoreTestProfile profile;
    QMap<int, QVariantMap> samples;
    QVariantMap stored = DataStoreTestProfile::marked(2007, 3, 40);
    stored.insert(QStringLiteral("current_conditions"), text);
    samples.insert(40, stored);
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    QCOMPARE(manager.get_conditions_at_index(60), expected);
    QCOMPARE(manager.getSampleByIndex(60).conditionsString(), expected);

    profile.setNow(profile.now() + 900);
    manager.insert(measuredReading(5, 1, 5, 60, 1000, 2, 90, 0, text), {}, true);
    QCOMPARE(manager.get_conditions_at_index(0), expected);
    QCOMPARE(manager.get_conditions_at_index(61), expected);
}

void tst_CompactSampleCache::columnsKeepEveryValue_data()
{
    QTest::addColumn<int>("distinct");         // values in the month as read
    QTest::addColumn<int>("bytesPerSlot");     // the width that takes
    QTest::addColumn<int>("widenedPerSlot");   // the width after the readings below
    QTest::newRow("one value") << 1 << 1 << 1;
    QTest::newRow("256 values") << 256 << 1 << 2;
    QTest::newRow("257 values") << 257 << 2 << 2;
    QTest::newRow("1488 values") << 1488 << 2 << 4;
    QTest::newRow("1489 values") << 1489 << 4 << 4;
    QTest::newRow("a value for every slot") << 2976 << 4 << 4;
}

void tst_CompactSampleCache::columnsKeepEveryValue()
{
    QFETCH(int, distinct);
    QFETCH(int, bytesPerSlot);
    QFETCH(int, widenedPerSlot);
    constexpr int count = MonthColumn<quint32>::slotCount;
    // Negative zero and a NaN among them: the bits come back, not just equal numbers.
    const auto valueOf = [](int n) {
        return n == 1   ? std::bit_cast<quint32>(-0.0f)
               : n == 2 ? 0x7FC01234u
                        : std::bit_cast<quint32>(float(n) * 0.1f);
    };
    auto values = std::make_unique<std::array<quint32, count>>();
    std::vector<quint32> expected(count);
    for (int k = 0; k < count; ++k)
        expected[size_t(k)] = (*values)[size_t(k)] = valueOf((k * 7) % distinct);
    MonthColumn<quint32> column;
    column.assign(*values);
    QCOMPARE(int(column.slotBytes()), bytesPerSlot * count);

    // Ten new readings with values the month had not held.
    for (int k = 0; k < 20; k += 2) {
        const quint32 value = valueOf(distinct + k);
        column.set(k, value);
        expected[size_t(k)] = value;
    }
    QCOMPARE(int(column.slotBytes()), widenedPerSlot * count);
    for (int k = 0; k < count; ++k)
        QCOMPARE(column.at(k), expected[size_t(k)]);

    column.clear();
    QCOMPARE(column.at(5), 0u);
    column.set(5, valueOf(9));
    QCOMPARE(column.at(5), valueOf(9));
    QCOMPARE(column.at(6), 0u);
}

void tst_CompactSampleCache::writesWidenTheCurrentMonth()
{
    // A month of one value, then a new value in every slot as the readings arrive.
    const SampleCache::MonthReader reader = [](int year, int month, WeatherSample *records,
                                               int *count) {
        if (year != 2007 || month != 3)
            return SampleCache::MonthRead::Missing;
        *count = 31 * 96;
        for (int slot = 0; slot < *count; ++slot)
            records[slot] = WeatherSample();
        return SampleCache::MonthRead::Loaded;
    };
    auto cache = std::make_unique<SampleCache>();
    QVERIFY(cache->build(2007, 3, 0, 2007, 3, reader));
    const auto reading = [](int slot) {
        WeatherSample sample;
        sample.temperature_C = float(slot) / 7.0f;
        sample.time_of_sample = 2e8 + slot * 900.25;
        sample.validation = 4;
        sample.setConditions(QStringLiteral("Reading %1").arg(slot));
        return sample;
    };
    for (int slot = 0; slot < SampleCache::samplesPerMonth; ++slot)
        QCOMPARE(cache->write(2007, 3, slot, reading(slot)), SampleCache::WriteResult::Written);
    for (int index = 0; index < SampleCache::samplesPerMonth; ++index) {
        const WeatherSample expected = reading(SampleCache::samplesPerMonth - 1 - index);
        const QString differs = difference(*cache->readByIndex(index), expected);
        QVERIFY2(differs.isEmpty(),
                 qPrintable(QStringLiteral("index %1: %2").arg(index).arg(differs)));
    }
}

QTEST_GUILESS_MAIN(tst_CompactSampleCache)
#include "tst_CompactSampleCache.moc"
