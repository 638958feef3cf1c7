// Times the reading of a month-file archive the way the sample cache build reads it, against
// the floor of only reading the bytes, the property-list parser and Python's plistlib, and
// times one month save.
//
// Usage: bench_month_files DATA_HOME [--quick]
// --quick leaves out the slow property-list parser and plistlib passes. The peak resident
// memory of a real start-up (three data managers building their caches) is measured in a
// child process of its own (--start-up-memory), so the passes above do not count.
// DATA_HOME holds Nivostat/NivoData/Location1..3 (see generate_month_archive). When it holds
// no archive yet, generate_month_archive (beside this program) makes one first.

#include "datastore/DataStoreHost.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/NivoDataManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

QTextStream out(stdout);

// Every month of a location from the current month back to the first missing one, newest
// first: the order and extent of the cache build's scan (it reads all of them, also those
// older than the six cached years, to count the history).
QStringList monthsOfLocation(int location)
{
    QStringList paths;
    QDate month = QDate::currentDate();
    month = QDate(month.year(), month.month(), 1);
    for (;;) {
        const QString path = MonthFilePaths::pathForMonth(location, month.year(), month.month());
        if (!QFileInfo::exists(path))
            return paths;
        paths.append(path);
        month = month.addMonths(-1);
    }
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Six years of twelve months of samples per location, as the cache holds them.
struct Cache
{
    static constexpr int years = 6;
    std::unique_ptr<WeatherSample[]> samples =
        std::make_unique<WeatherSample[]>(size_t(years) * 12 * MonthFilePaths::maximumSamples);
    WeatherSample *month(int index)
    {
        return samples.get() +
               size_t(std::min(index, years * 12 - 1)) * MonthFilePaths::maximumSamples;
    }
};

const char *plistlibScript = R"(
import plistlib, sys, time
paths = sys.stdin.read().split('\n')
paths = [p for p in paths if p]
start = time.perf_counter()
count = 0
for p in paths:
    with open(p, 'rb') as f:
        count += len(plistlib.load(f)['sampleArray'])
print(time.perf_counter() - start, count)
)";

// ---- Start-up memory -------------------------------------------------------------------------

// Every location in use, every question answered without asking.
class BenchHost final : public DataStoreHost
{
public:
    bool isLocationInUse(int) const override { return true; }
    QString currentConditions(int) const override { return {}; }
    CorruptDataAnswer askAboutCorruptData(int, int, int) override
    {
        return CorruptDataAnswer::Replace;
    }
    void fatalStop(const QString &) override {}
};

// The peak resident set of this process in kB. Unlike getrusage's, it starts again at exec:
// a child does not inherit its parent's peak.
long highWaterKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Run in the child: starts the three locations as the program does and prints the peak.
int startUpMemory()
{
    BenchHost host;
    std::vector<std::unique_ptr<NivoDataManager>> managers;
    for (int location = 0; location < 3; ++location) {
        managers.push_back(std::make_unique<NivoDataManager>(location, nullptr, &host));
        managers.back()->init();
    }
    quint32 oldest = 0;
    size_t sampleBytes = 0;
    qint64 cachedSlots = 0;
    for (const auto &manager : managers) {
        oldest = std::max(oldest, manager->getOldestIndex());
        const SampleCache *cache = manager->sampleCache();
        if (!cache)
            continue;
        sampleBytes += cache->sampleBytes();
        for (int y = 0; y < SampleCache::yearsCached; ++y) {
            for (const SampleCache::Month &month : cache->year(y).months)
                cachedSlots += month.start_index >= 0 ? SampleCache::samplesPerMonth : 0;
        }
    }
    // The bytes a cached slot takes, against the 184 of a whole sample.
    out << highWaterKilobytes() << " " << oldest << " " << sampleBytes << " "
        << double(sampleBytes) / double(std::max<qint64>(cachedSlots, 1)) << "\n";
    return 0;
}

// Run in the parent: the peak resident memory in kB of a start-up in a child, or -1, the
// bytes the three caches' samples take and the bytes of a cached slot.
long measureStartUpMemory(const QString &dataHome, qint64 *sampleBytes, double *slotBytes)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {dataHome, QStringLiteral("--start-up-memory")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    const QList<QByteArray> answer = child.readAllStandardOutput().trimmed().split(' ');
    if (answer.size() != 4 || answer.at(1).toLong() <= 0)
        return -1;
    *sampleBytes = answer.at(2).toLongLong();
    *slotBytes = answer.at(3).toDouble();
    return answer.at(0).toLong();
}

}   // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        out << "usage: bench_month_files DATA_HOME\n";
        return 2;
    }
    const QString dataHome = QFileInfo(arguments.at(1)).absoluteFilePath();
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    if (arguments.contains(QStringLiteral("--start-up-memory"))) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataHome + QStringLiteral("/config")));
        return startUpMemory();
    }

    if (monthsOfLocation(0).isEmpty()) {
        out << "no archive in " << dataHome << "; generating one...\n";
        out.flush();
        const QString generator =
            QCoreApplication::applicationDirPath() + QStringLiteral("/generate_month_archive");
        if (QProcess::execute(generator, {dataHome}) != 0) {
            out << "generation failed\n";
            return 1;
        }
    }

    QList<QStringList> locations;
    QStringList all;
    qint64 bytes = 0;
    for (int location = 0; location < 3; ++location) {
        locations.append(monthsOfLocation(location));
        all += locations.last();
    }
    for (const QString &path : all)
        bytes += QFileInfo(path).size();
    out << "archive: " << all.size() << " month files (" << locations.at(0).size() / 12.0
        << " years x 3 locations, all read as the cache build's scan does), "
        << QString::number(double(bytes) / 1e6, 'f', 1) << " MB\n";

    // Warm the page cache so every pass reads from memory.
    for (const QString &path : all) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        file.readAll();
    }

    // Floor: the bytes into memory and nothing else, as the build reads them. Fast build:
    // every month through the fast reader into the cache layout. Both are short, so each runs
    // three times, alternating, and the best time counts (the machine may be shared).
    std::vector<Cache> caches(3);
    QElapsedTimer timer;
    double floorSeconds = 1e9;
    double fastSeconds = 1e9;
    qint64 floorBytes = 0;
    int fastAnswers = 0;
    qint64 samples = 0;
    for (int round = 0; round < 3; ++round) {
        timer.start();
        floorBytes = 0;
        for (const QString &path : all) {
            MonthReadStatus status = MonthReadStatus::Missing;
            floorBytes += MonthFileReader::loadFile(path, &status).size();
        }
        floorSeconds = std::min(floorSeconds, seconds(timer));

        fastAnswers = 0;
        samples = 0;
        timer.restart();
        for (int location = 0; location < 3; ++location) {
            const QStringList &paths = locations.at(location);
            for (int index = 0; index < paths.size(); ++index) {
                MonthHeader header;
                bool fast = false;
                if (MonthFileReader::readMonthSamples(paths.at(index), &header,
                                                      caches[size_t(location)].month(index),
                                                      &fast) != MonthReadStatus::Ok) {
                    out << "unreadable: " << paths.at(index) << "\n";
                    return 1;
                }
                fastAnswers += fast ? 1 : 0;
                samples += header.number_of_samples;
            }
        }
        fastSeconds = std::min(fastSeconds, seconds(timer));
    }
    const long peakAfterBuild = peakResidentKilobytes();

    // The same through the property-list parser (once: it takes long enough to average out).
    timer.restart();
    for (int location = 0; !quick && location < 3; ++location) {
        const QStringList &paths = locations.at(location);
        for (int index = 0; index < paths.size(); ++index) {
            MonthReadStatus status = MonthReadStatus::Missing;
            const QByteArray file = MonthFileReader::loadFile(paths.at(index), &status);
            MonthHeader header;
            MonthFileReader::readSamples(file, &header, caches[size_t(location)].month(index));
        }
    }
    const double parserSeconds = seconds(timer);

    // Python's plistlib on the same files, timing itself.
    double plistlibSeconds = -1;
    if (!quick && QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromLatin1(plistlibScript)});
        python.write(all.join(QLatin1Char('\n')).toUtf8());
        python.closeWriteChannel();
        python.waitForFinished(-1);
        plistlibSeconds = python.readAllStandardOutput().split(' ').value(0).toDouble();
    }

    // One month save: the newest complete month, written whole and durably.
    const MonthFileReader::LoadResult month =
        MonthFileReader::loadDictionary(locations.at(0).value(1));
    const QString savePath = dataHome + QStringLiteral("/bench_save/1_Nivo_Data.xml");
    std::vector<double> saves;
    for (int round = 0; round < 7; ++round) {
        timer.restart();
        if (MonthFileWriter::save(month.month, savePath) != MonthSaveStatus::Saved) {
            out << "save failed\n";
            return 1;
        }
        saves.push_back(seconds(timer));
    }
    std::sort(saves.begin(), saves.end());
    QDir(dataHome + QStringLiteral("/bench_save")).removeRecursively();

    const auto ms = [](double s) {
        return QString::number(s * 1000, 'f', 1) + QStringLiteral(" ms");
    };
    out << "samples read: " << samples << " (" << fastAnswers << " of " << all.size()
        << " months answered by the fast reader)\n";
    out << "floor (bytes into memory): " << ms(floorSeconds) << "  ("
        << QString::number(double(floorBytes) / 1e6 / floorSeconds, 'f', 0) << " MB/s)\n";
    out << "fast build:                " << ms(fastSeconds) << "\n";
    out << "libplist build:            " << ms(parserSeconds) << "\n";
    if (plistlibSeconds >= 0)
        out << "python plistlib:           " << ms(plistlibSeconds) << "\n";
    out << "one month save (" << month.month.number_of_samples() << " samples): median "
        << ms(saves[saves.size() / 2]) << ", best " << ms(saves.front()) << "\n";
    out << "ratios: fast/floor " << QString::number(fastSeconds / floorSeconds, 'f', 2)
        << " (target <= 3), libplist/fast " << QString::number(parserSeconds / fastSeconds, 'f', 1)
        << " (target >= 20)";
    if (plistlibSeconds >= 0)
        out << ", plistlib/fast " << QString::number(plistlibSeconds / fastSeconds, 'f', 1);
    out << "\npeak resident memory after the build: " << peakAfterBuild / 1024 << " MB\n";

    qint64 sampleBytes = 0;
    double slotBytes = 0;
    const long startUpKilobytes = measureStartUpMemory(dataHome, &sampleBytes, &slotBytes);
    if (startUpKilobytes < 0) {
        out << "peak resident memory after a start-up of the three locations: failed\n";
    } else {
        out << "peak resident memory after a start-up of the three locations: "
            << startUpKilobytes / 1024 << " MB (target <= 80 MB); cached samples "
            << QString::number(double(sampleBytes) / 1e6, 'f', 1) << " MB, "
            << QString::number(slotBytes, 'f', 1) << " bytes a slot\n";
    }
    return 0;
}
