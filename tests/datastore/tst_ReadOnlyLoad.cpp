#include "DataStoreTestProfile.h"
#include "base/NivoTime.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "datastore/SampleCache.h"
#include "settings/SettingsStore.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QtTest>
#include <bit>
#include <vector>

// A place's history read beside a running program: the files stay as they are, whatever state
// the current month is in, and the indices and their dates agree with the slots.
class tst_ReadOnlyLoad final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesStayAsTheyAre_data();
    void filesStayAsTheyAre();
    void datesOfIndicesAreTheirSlots();
    void indicesJustPastTheCachedYearsAreRead();
    void rangesReadAsIndexByIndex_data();
    void rangesReadAsIndexByIndex();
};

namespace {
// Every file below a folder with its bytes and time of change.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString &folder)
{
    QMap<QString, QPair<QByteArray, QDateTime>> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray bytes;
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        files.insert(path, {bytes, it.fileInfo().lastModified()});
    }
    return files;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}   // namespace

void tst_ReadOnlyLoad::filesStayAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("currentMonth");   // "none", "empty", "garbage" or "written"
    QTest::newRow("no current month") << QByteArray("none");
    QTest::newRow("empty current month") << QByteArray("empty");
    QTest::newRow("unreadable current month") << QByteArray("garbage");
    QTest::newRow("current month written") << QByteArray("written");
}

void tst_ReadOnlyLoad::filesStayAsTheyAre()
{
    QFETCH(QByteArray, currentMonth);
    DataStoreTestProfile profile;   // now: 2 March 2007, 01:00 (slot 100 of March)
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2));
    const QString march = MonthFilePaths::pathForMonth(0, 2007, 3);
    if (currentMonth == "empty")
        QVERIFY(writeBytes(march, QByteArray()));
    else if (currentMonth == "garbage")
        QVERIFY(writeBytes(march, QByteArray("<?xml version=\"1.0\"?><plist><dict><key>")));
    else if (currentMonth == "written")
        QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 90));
    const auto before = snapshot(profile.path(QStringLiteral("data")));

    NivoDataManager manager(0);
    manager.initLocationReadOnly();
    QVERIFY(manager.isCacheBuilt());
    // February's last slot (27 days x 96 + 95) is one index past March's 101 slots.
    const WeatherSample february = manager.getSampleByIndex(101);
    QCOMPARE(february.validation, int(SampleReal));
    QCOMPARE(february.temperature_C, 2687.0f);
    QCOMPARE(february.dewpoint_C, 2.0f);
    QCOMPARE(manager.getSampleByIndex(10).validation,
             currentMonth == "written" ? int(SampleReal) : int(SampleEmpty));

    // Even a change in memory is not written.
    manager.setSampleByDate(NivoTime::toDateTime(profile.now()),
                            DataStoreTestProfile::marked(2007, 3, 100));
    manager.saveDataSet();
    manager.waitForSaves();
    QCOMPARE(snapshot(profile.path(QStringLiteral("data"))), before);
}

void tst_ReadOnlyLoad::datesOfIndicesAreTheirSlots()
{
    DataStoreTestProfile profile;
    // The program stopped three hours ago, after the reading of 22:00 on 1 March.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 88));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 7, 30));

    NivoDataManager manager(0);
    manager.initLocationReadOnly();
    // Slot 88 is 22:00 on 1 March; index 0 is the current slot, 01:00 on 2 March.
    QCOMPARE(manager.getSampleByIndex(12).temperature_C, 88.0f);
    QCOMPARE(manager.getDateAtIndexAsString(12), QStringLiteral("01-Mar-2007 at 22:00"));
    QCOMPARE(manager.getIndexFromdate(QDateTime(QDate(2007, 3, 1), QTime(22, 10))), 12);
}

// Six calendar years are cached, fewer days than the index limit covers: the days in between
// are read from their month file, not given as never recorded.
void tst_ReadOnlyLoad::indicesJustPastTheCachedYearsAreRead()
{
    DataStoreTestProfile profile;   // now: 2 March 2007, 01:00; cached: 2002 to 2007
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2001, 12));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 100));

    NivoDataManager manager(0);
    manager.initLocationReadOnly();
    const int index = manager.getIndexFromdate(QDateTime(QDate(2001, 12, 20), QTime(12, 0)));
    QVERIFY(index > 0 && index <= NivoDataManager::uncachedIndexLimit);
    QVERIFY(!manager.sampleCache()->readByIndex(index));
    const WeatherSample sample = manager.getSampleByIndex(index);
    QCOMPARE(sample.validation, SampleReal);
    QCOMPARE(sample.temperature_C, float(19 * 96 + 48));
    QCOMPARE(sample.dewpoint_C, 12.0f);
    QCOMPARE(manager.value(SelectorTemperature, index), float(19 * 96 + 48));
}

void tst_ReadOnlyLoad::rangesReadAsIndexByIndex_data()
{
    QTest::addColumn<bool>("span");   // only the months from May to December 2006 are read
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Index 101 is February's last slot; a month is 2688 to 2976 indices.
    QTest::newRow("the whole history") << false << 0 << 60000;
    QTest::newRow("from inside a month across several") << false << 1234 << 30000;
    QTest::newRow("one slot") << false << 5000 << 5000;
    QTest::newRow("on past the cached months") << false << 40000 << 250000;
    QTest::newRow("a span, the whole history") << true << 0 << 60000;
    QTest::newRow("a span, inside it") << true << 9000 << 21000;
}

// Reads of many indices a month at a time give what reads of one index give, over months
// missing, unreadable, half written, or not read for a span.
void tst_ReadOnlyLoad::rangesReadAsIndexByIndex()
{
    QFETCH(bool, span);
    QFETCH(int, first);
    QFETCH(int, last);
    DataStoreTestProfile profile;   // now: 2 March 2007, 01:00
    for (int key = 2005 * 12 + 9; key <= 2007 * 12 + 1; ++key) {
        const int year = key / 12;
        const int month = key % 12 + 1;
        if (year == 2006 && month == 6)
            continue;
        if (year == 2006 && month == 9) {
            QVERIFY(writeBytes(MonthFilePaths::pathForMonth(0, year, month),
                               QByteArray("<?xml version=\"1.0\"?><plist><dict><key>")));
            continue;
        }
        QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, year, month, month == 11 ? 700 : -1));
    }
    NivoDataManager manager(0);
    if (span)
        manager.setReadOnlySpan(QDateTime(QDate(2006, 5, 10), QTime(0, 0)),
                                QDateTime(QDate(2006, 12, 3), QTime(0, 0)));
    manager.initLocationReadOnly();
    const SampleCache *cache = manager.sampleCache();
    QVERIFY(cache && cache->isBuilt());

    std::vector<WeatherSample> read(size_t(last - first + 1));
    const int count = cache->readRange(first, last, read.data());
    QVERIFY(count >= 0 && count <= last - first + 1);
    // Every index read there is one the cache holds; the next it does not.
    QVERIFY(first + count > last || !cache->readByIndex(first + count));
    int real = 0;
    for (int k = 0; k < count; ++k) {
        const WeatherSample expected = manager.getSampleByIndex(first + k);
        const WeatherSample &got = read[size_t(k)];
        const float pairs[][2] = {{got.temperature_C, expected.temperature_C},
                                  {got.dewpoint_C, expected.dewpoint_C},
                                  {got.windspeed_kmh, expected.windspeed_kmh},
                                  {got.pressure_mB, expected.pressure_mB},
                                  {got.winddirection_degrees, expected.winddirection_degrees},
                                  {got.windchill_C, expected.windchill_C},
                                  {got.rh, expected.rh},
                                  {got.visibility_km, expected.visibility_km},
                                  {got.precipitation_mm, expected.precipitation_mm}};
        for (const auto &pair : pairs)
            QCOMPARE(std::bit_cast<quint32>(pair[0]), std::bit_cast<quint32>(pair[1]));
        QCOMPARE(std::bit_cast<quint64>(got.time_of_sample),
                 std::bit_cast<quint64>(expected.time_of_sample));
        QCOMPARE(got.validation, expected.validation);
        QCOMPARE(QByteArray(got.conditions, WeatherSample::conditionsSize),
                 QByteArray(expected.conditions, WeatherSample::conditionsSize));
        real += got.validation == SampleReal ? 1 : 0;
    }
    QVERIFY(real > 0);

    // A pass over a column gives the same values at the same indices.
    int visited = 0;
    cache->visitMonthsNewestFirst(
        1u << SampleCache::Temperature,
        [&](const SampleCache::DecodedMonth &month) {
            for (int slot = 0; slot < month.count; ++slot) {
                const int index = month.newestIndex + month.count - 1 - slot;
                if (index < first || index >= first + count)
                    continue;
                const WeatherSample &got = read[size_t(index - first)];
                QCOMPARE(month.numbers[SampleCache::Temperature][size_t(slot)], got.temperature_C);
                QCOMPARE(month.validation[size_t(slot)], got.validation);
                ++visited;
            }
        },
        first, last);
    QCOMPARE(visited, count);
}

QTEST_GUILESS_MAIN(tst_ReadOnlyLoad)
#include "tst_ReadOnlyLoad.moc"
