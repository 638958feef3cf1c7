/*
 * Starts the same place twice over one set of month files, first on one thread, then on several
 * threads or a start-up worker, and requires both starts to agree. The month files are generated
 * once from a fixed random seed and kept in an archive folder; each data row copies them into its
 * own fresh profile, so a month emptied for one row stays intact for the next. Caches are compared
 * bit for bit, and then the current month's dictionary, the questions put to the host and the log
 * lines. Each start has its own host, while one log collector is emptied between the two.
 */
#include "DataStoreTestProfile.h"
#include "base/LogManager.h"
#include "base/NivoTime.h"
#include "datastore/DataStoreHost.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/NivoDataManager.h"
#include "datastore/SampleCache.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cstring>
#include <optional>

// A cache built with its month files read on several threads, or on a worker thread at
// start-up, is the one-thread build byte for byte, and says and asks the same.
class tst_ParallelCacheBuild final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameCacheAsOneThread_data();
    void sameCacheAsOneThread();

private:
    QTemporaryDir archive;   // the month files every case starts from
};

namespace {
// The generator draws from this list with bounded(6), so that bound has to follow the number of
// entries here. The empty text and the non-ASCII ones are deliberate cases for the fixed-size text
// field of a record.
const char *const conditionTexts[] = {
    "Sunny",
    "Partly Cloudy",
    "Light Rain Showers and Mist",
    "Schneeregen \u00fcber dem T\u00e4l",
    "",
    // Longer than a record holds: cut at 127 bytes, never inside a UTF-8 sequence.
    "Thunderstorm with heavy rain, small hail and gusts well above the warning level, "
    "visibility falling to a few hundred m\u00e8tres \u00e0 l'a\u00e9roport",
};

// Readings at irregular slots with varied values and texts.
MonthDictionary generatedMonth(int year, int month, int days, QRandomGenerator *random)
{
    const QDateTime start(QDate(year, month, 1), QTime(0, 0, 1), Qt::LocalTime);
    MonthDictionary dict = MonthDictionary::newMonth(NivoTime::fromDateTime(start),
                                                     NivoTime::fromDateTime(start), days);
    // bounded(7) gives 0 to 6, so the step is 1 to 7 slots and up to six empty slots lie between
    // two readings. The draws share one generator, so adding or reordering one changes all the
    // data after it.
    for (int slot = 0; slot < days * 96; slot += 1 + int(random->bounded(7))) {
        QVariantMap sample = DataStoreTestProfile::marked(year, month, slot);
        sample.insert(QStringLiteral("pressure_mB"), 950 + random->generateDouble() * 100);
        sample.insert(QStringLiteral("rh"), random->generateDouble() * 100);
        // Slots are 900 seconds apart and the start is one second past midnight: slot 4 is stamped
        // between 01:00:01 and 01:01:00, which keeps each time inside its own slot.
        sample.insert(QStringLiteral("time_of_sample"),
                      NivoTime::fromDateTime(start) + slot * 900.0 + random->bounded(60));
        sample.insert(QStringLiteral("current_conditions"),
                      QString::fromUtf8(conditionTexts[random->bounded(6)]));
        dict.sampleArray[slot] = sample;
    }
    return dict;
}

// Copies a folder recursively and stops at the first failure, leaving what was copied so far.
// QFile::copy does not overwrite, so a file already present in the target makes the copy fail.
bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target)
                          : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// Answers the corrupt-data question with Replace and counts it.
class CountingHost final : public DataStoreHost
{
public:
    // Only place 0 is in use, the one whose month files are written and whose manager is started
    // here.
    bool isLocationInUse(int locationIndex) const override { return locationIndex == 0; }
    QString currentConditions(int) const override { return {}; }
    CorruptDataAnswer askAboutCorruptData(int, int month, int year) override
    {
        // Kept as month/year, so the emptied month "2003/7" is recorded as "7/2003". The order of
        // the questions counts too, since the lists are compared whole.
        questions.append(QStringLiteral("%1/%2").arg(month).arg(year));
        return CorruptDataAnswer::Replace;
    }
    void fatalStop(const QString &) override {}

    QStringList questions;
};

// The log lines of a start, without the timing.
class LogLines final
{
public:
    LogLines()
    {
        // With a context object, the connection ends when that object goes, and an entry emitted
        // on another thread is delivered through this thread's event queue, so lines is not
        // appended to from two threads.
        QObject::connect(LogManager::sharedInstance(), &LogManager::entryAppended, &context,
                         [this](const QString &, const QString &text) {
                             // Entries with "Took" report a duration, which differs from run to
                             // run and would break the comparison of the two logs.
                             if (!text.contains(QStringLiteral("Took")))
                                 lines.append(text);
                         });
    }
    QStringList lines;

private:
    // Declared after lines and therefore destroyed before it, so the connection is gone by the
    // time the list is.
    QObject context;
};

// A positive way is the number of build threads itself, so 2 and 8 can be passed without a name;
// the worker takes a negative value to stay clear of them.
enum Way
{
    OneThread = 1,
    StartUpWorker = -1,
};

// Chooses how the cache is built before init(), which has to come last. The host is handed over as
// a plain pointer and stays the caller's, so callers declare it before the manager to let it
// outlive the manager.
std::unique_ptr<NivoDataManager> startedPlace(int way, DataStoreHost *host)
{
    auto manager = std::make_unique<NivoDataManager>(0, nullptr, host);
    if (way == StartUpWorker) {
        manager->startCacheBuild(3);
    } else {
        manager->setCacheBuildThreads(way);
    }
    manager->init();
    return manager;
}

template <typename T> bool sameBits(const T &a, const T &b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Chosen over the template for whole samples, because padding between the fields may hold
// anything. For conditions the template deduces the array type, so the bytes behind the terminator
// have to match as well.
bool sameBits(const WeatherSample &a, const WeatherSample &b)
{
    return sameBits(a.temperature_C, b.temperature_C) && sameBits(a.dewpoint_C, b.dewpoint_C) &&
           sameBits(a.windspeed_kmh, b.windspeed_kmh) && sameBits(a.pressure_mB, b.pressure_mB) &&
           sameBits(a.winddirection_degrees, b.winddirection_degrees) &&
           sameBits(a.windchill_C, b.windchill_C) && sameBits(a.rh, b.rh) &&
           sameBits(a.visibility_km, b.visibility_km) &&
           sameBits(a.precipitation_mm, b.precipitation_mm) &&
           sameBits(a.time_of_sample, b.time_of_sample) && sameBits(a.conditions, b.conditions) &&
           a.validation == b.validation;
}

// Checks the layout first, as overall, yearly and monthly index ranges, and then the samples. A
// wrong range is thus reported as such and not as a long run of differing samples.
void compareCaches(const SampleCache &built, const SampleCache &reference)
{
    QCOMPARE(built.isBuilt(), reference.isBuilt());
    QCOMPARE(built.startIndex(), reference.startIndex());
    QCOMPARE(built.endIndex(), reference.endIndex());
    QCOMPARE(built.oldestIndex(), reference.oldestIndex());
    for (int y = 0; y < SampleCache::yearsCached; ++y) {
        QCOMPARE(built.year(y).start_index, reference.year(y).start_index);
        QCOMPARE(built.year(y).end_index, reference.year(y).end_index);
        for (int m = 0; m < 12; ++m) {
            const SampleCache::Month &month = built.year(y).months[size_t(m)];
            const SampleCache::Month &expected = reference.year(y).months[size_t(m)];
            QCOMPARE(month.start_index, expected.start_index);
            QCOMPARE(month.end_index, expected.end_index);
        }
    }
    // Every cached sample, field by field and bit for bit.
    for (int index = 0; index <= reference.endIndex(); ++index) {
        const std::optional<WeatherSample> sample = built.readByIndex(index);
        const std::optional<WeatherSample> expected = reference.readByIndex(index);
        // Once this holds, a sample on one side means a sample on the other, so testing sample
        // alone is enough before both are dereferenced below.
        QCOMPARE(sample.has_value(), expected.has_value());
        if (sample && !sameBits(*sample, *expected))
            QFAIL(qPrintable(QStringLiteral("the sample at index %1 differs").arg(index)));
    }
}
}   // namespace

// The profile lives only as long as this function, so its data folder is copied to the archive
// before it goes.
void tst_ParallelCacheBuild::initTestCase()
{
    QVERIFY(archive.isValid());
    DataStoreTestProfile profile;
    // October 2001 to March 2007: three months more than the cache holds.
    QRandomGenerator random(7);
    for (int year = 2001; year <= 2007; ++year) {
        // Starts in October for 2001 and stops after March for 2007: 3 + 60 + 3 = 66 months.
        for (int month = year == 2001 ? 10 : 1; month <= 12 && !(year == 2007 && month > 3);
             ++month) {
            int days = MonthFilePaths::daysInMonth(year, month);
            // June 2005 gets 29 days, so its file holds 29 * 96 = 2784 samples instead of 2880.
            // Loading it logs the notice that the test looks for.
            if (year == 2005 && month == 6)
                --days;   // a file that holds fewer samples than its month
            MonthDictionary dict = generatedMonth(year, month, days, &random);
            // The extra key goes into the month that is current in the test, to show that keys
            // beside the samples survive whichever thread reads the file.
            if (year == 2007 && month == 3)
                dict.otherKeys.insert(QStringLiteral("zz_extra"), QStringLiteral("kept"));
            QCOMPARE(MonthFileWriter::save(dict, MonthFilePaths::pathForMonth(0, year, month)),
                     MonthSaveStatus::Saved);
        }
    }
    QVERIFY(copyTree(profile.dataDir(), archive.path()));
}

void tst_ParallelCacheBuild::sameCacheAsOneThread_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("emptyMonth");   // a month file of zero bytes, or none

    QTest::newRow("two threads") << 2 << QString();
    QTest::newRow("eight threads") << 8 << QString();
    // QTest checks the type of each value against its column, so the enumerator has to be cast to
    // int.
    QTest::newRow("start-up worker") << int(StartUpWorker) << QString();
    QTest::newRow("eight threads, empty month") << 8 << QStringLiteral("2003/7");
    QTest::newRow("start-up worker, empty month") << int(StartUpWorker) << QStringLiteral("2003/7");
    // November 2001 lies before 2002, the oldest year cached with 2007 as the current one.
    QTest::newRow("start-up worker, empty older month")
        << int(StartUpWorker) << QStringLiteral("2001/11");
}

void tst_ParallelCacheBuild::sameCacheAsOneThread()
{
    QFETCH(int, way);
    QFETCH(QString, emptyMonth);
    DataStoreTestProfile profile;
    QVERIFY(copyTree(archive.path(), profile.dataDir()));
    // 01:00 on 2 March is slot 96 + 4 = 100 of the month, although the March file holds readings
    // up to its end.
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    if (!emptyMonth.isEmpty()) {
        const QStringList parts = emptyMonth.split(QLatin1Char('/'));
        QFile file(MonthFilePaths::pathForMonth(0, parts.at(0).toInt(), parts.at(1).toInt()));
        // Truncating leaves a file that exists with zero bytes, which is a different case from a
        // missing month. The file closes at the end of this block, before either start reads it.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

    LogLines log;
    CountingHost referenceHost;
    const std::unique_ptr<NivoDataManager> reference = startedPlace(OneThread, &referenceHost);
    // Taken before the list is cleared; the second start then logs into an empty list.
    const QStringList referenceLines = log.lines;
    log.lines.clear();
    CountingHost host;
    const std::unique_ptr<NivoDataManager> place = startedPlace(way, &host);

    QVERIFY(reference->isCacheBuilt());
    // Guards against two empty caches passing as equal.
    QVERIFY(reference->getOldestIndex() > 0);
    compareCaches(*place->sampleCache(), *reference->sampleCache());
    QCOMPARE(place->getOldestIndex(), reference->getOldestIndex());
    // The current month is held as read.
    QVERIFY(place->currentMonthDictionary() && reference->currentMonthDictionary());
    QCOMPARE(place->currentMonthDictionary()->sampleArray,
             reference->currentMonthDictionary()->sampleArray);
    QCOMPARE(place->currentMonthDictionary()->otherKeys,
             reference->currentMonthDictionary()->otherKeys);
    QCOMPARE(place->currentMonthDictionary()->otherKeys.value(QStringLiteral("zz_extra")),
             QVariant(QStringLiteral("kept")));
    QCOMPARE(host.questions, referenceHost.questions);
    // A month older than the cached years is counted from its path, never read: it asks nothing.
    const bool read = !emptyMonth.isEmpty() && emptyMonth != QLatin1String("2001/11");
    // Equal question lists could both be wrong, so the number is checked by itself: one for the
    // empty month of 2003, none for the rows without an empty month or with 2001/11.
    QCOMPARE(host.questions.size(), read ? 1 : 0);
    // The short month's notice is among them.
    QVERIFY(referenceLines.filter(QStringLiteral("2005/6_Nivo_Data.xml holds")).size() == 1);
    QCOMPARE(log.lines, referenceLines);
}

QTEST_GUILESS_MAIN(tst_ParallelCacheBuild)
#include "tst_ParallelCacheBuild.moc"
