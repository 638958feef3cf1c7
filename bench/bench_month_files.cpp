// Times the reading of a month-file archive the way the sample cache build reads it, against
// the floor of only reading the bytes, the property-list parser and Python's plistlib, and
// times one month save. Then the saves off the main thread: what a save on the worker blocks
// the main thread for, against the save on the main thread, for an archive month and for a
// month with four satellite pictures a day.
//
// Usage: bench_month_files DATA_HOME [--quick] [--start-up-only]
// --quick leaves out the slow property-list parser and plistlib passes; --start-up-only times
// only the floor and the start-up of the three places (the bench runs itself so on two cores).
// DATA_HOME holds Nivostat/NivoData/Location1..3 (see generate_month_archive). When it holds
// no archive yet, generate_month_archive (beside this program) makes one first.

#include "BenchArguments.h"
#include "BenchHost.h"
#include "base/SystemClock.h"
#include "datastore/DataStoreHost.h"
#include "datastore/KeptMonthSamples.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/MonthHolder.h"
#include "datastore/NivoDataManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <memory>
#include <optional>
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

// ---- Saves off the main thread ------------------------------------------------------------

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct SaveFigures
{
    qint64 fileBytes = 0;
    double mainThreadSave = 0;   // MonthFileWriter::save where the program used to call it
    double blockedMedian = 0;    // the worker save: handing over, plus the next change
    double blockedMost = 0;
    double handOverMedian = 0;
    double workerMedian = 0;     // handing over until the worker reported the file on disk
    double fastRead = 0;         // the cache build's read of the month
    double dictionaryLoad = 0;   // the month read whole, as when it becomes the held month
};

// One month saved seven times each way, through the program's own MonthHolder for the worker.
// It is saved as location 3's month of 1990, far below any archive month, and removed after.
SaveFigures measureSaves(const MonthDictionary &month)
{
    constexpr int rounds = 7;
    SaveFigures figures;
    const QString path = MonthFilePaths::pathForMonth(2, 1990, 1);
    QElapsedTimer timer;
    std::vector<double> direct;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        if (MonthFileWriter::save(month, path) != MonthSaveStatus::Saved)
            return figures;
        direct.push_back(seconds(timer));
    }
    figures.mainThreadSave = medianOf(direct);
    figures.fileBytes = QFileInfo(path).size();

    std::vector<double> blocked, handOver, written;
    {
        MonthHolder holder(2);
        holder.hold(1990, 1, month, true);
        const QVariantMap changed = month.sampleArray.value(0);
        for (int round = 0; round < rounds; ++round) {
            timer.restart();
            holder.save();
            const double handed = seconds(timer);
            // The first change after the hand-over pays for unsharing the copy.
            timer.restart();
            holder.month()->sampleArray[round] = changed;
            holder.markDirty();
            const double change = seconds(timer);
            timer.restart();
            holder.waitForSaves();
            handOver.push_back(handed);
            blocked.push_back(handed + change);
            written.push_back(handed + seconds(timer));
        }
        holder.waitForSaves();
    }
    figures.blockedMedian = medianOf(blocked);
    figures.blockedMost = *std::max_element(blocked.begin(), blocked.end());
    figures.handOverMedian = medianOf(handOver);
    figures.workerMedian = medianOf(written);

    std::vector<double> fast, load;
    const auto samples = std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
    for (int round = 0; round < 3; ++round) {
        MonthHeader header;
        timer.restart();
        MonthFileReader::readMonthSamples(path, &header, samples.get());
        fast.push_back(seconds(timer));
        timer.restart();
        MonthFileReader::loadDictionary(path);
        load.push_back(seconds(timer));
    }
    figures.fastRead = medianOf(fast);
    figures.dictionaryLoad = medianOf(load);
    QDir(MonthFilePaths::getCorePath(2) + QStringLiteral("/1990")).removeRecursively();
    return figures;
}

// The newest complete month of location 1 of a month archive with four pictures a day, made
// under DATA_HOME/pictures by generate_month_archive when missing; empty when it cannot be.
MonthDictionary monthWithPictures(const QString &dataHome)
{
    const QString home = dataHome + QStringLiteral("/pictures");
    const QDate last = QDate::currentDate().addMonths(-1);
    const QString relative = QStringLiteral("/Nivostat/NivoData/Location1/%1/%2_Nivo_Data.xml")
                                 .arg(last.year())
                                 .arg(last.month());
    if (!QFileInfo::exists(home + relative)) {
        const QString generator =
            QCoreApplication::applicationDirPath() + QStringLiteral("/generate_month_archive");
        if (QProcess::execute(generator,
                              {home, QStringLiteral("--months"), QStringLiteral("2"),
                               QStringLiteral("--locations"), QStringLiteral("1"),
                               QStringLiteral("--pictures-per-day"), QStringLiteral("4")}) != 0)
            return {};
    }
    return MonthFileReader::loadDictionary(home + relative).month;
}

void printSavesOffTheMainThread(const QString &dataHome, const MonthDictionary &archiveMonth)
{
    const auto ms = [](double s) {
        return QString::number(s * 1000, 'f', 2) + QStringLiteral(" ms");
    };
    const MonthDictionary pictures = monthWithPictures(dataHome);
    qsizetype pictureCount = 0;
    for (const QVariantMap &sample : pictures.sampleArray)
        pictureCount += sample.contains(QStringLiteral("imagery_sat")) ? 1 : 0;

    out << "\nsaves off the main thread (median of 7; blocked = hand-over + the next change):\n";
    const std::pair<QString, const MonthDictionary *> rows[] = {
        {QStringLiteral("archive month"), &archiveMonth},
        {QStringLiteral("month, 4 pictures a day (%1)").arg(pictureCount), &pictures},
    };
    for (const auto &[name, month] : rows) {
        if (month->sampleArray.isEmpty()) {
            out << name << ": could not be made\n";
            continue;
        }
        const SaveFigures f = measureSaves(*month);
        out << name << ": file " << QString::number(double(f.fileBytes) / 1e6, 'f', 2) << " MB\n"
            << "  save on the main thread:   " << ms(f.mainThreadSave) << "\n"
            << "  main thread blocked:       " << ms(f.blockedMedian) << " (most "
            << ms(f.blockedMost) << ", hand-over " << ms(f.handOverMedian) << "; target <= 5 ms)\n"
            << "  on disk after (worker):    " << ms(f.workerMedian) << "\n"
            << "  ratio main-thread save / blocked: "
            << QString::number(f.mainThreadSave / std::max(f.blockedMedian, 1e-9), 'f', 0) << "\n"
            << "  fast read (cache build):   " << ms(f.fastRead) << "\n"
            << "  whole month loaded:        " << ms(f.dictionaryLoad) << "\n";
    }
    QDir(dataHome + QStringLiteral("/pictures")).removeRecursively();
}

// ---- Start-up memory -------------------------------------------------------------------------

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
    // As the controller does: the three caches built at once, then each place started.
    for (int location = 0; location < 3; ++location) {
        managers.push_back(std::make_unique<NivoDataManager>(location, nullptr, &host));
        managers.back()->startCacheBuild(NivoDataManager::cacheBuildThreadsFor(3));
    }
    for (const auto &manager : managers)
        manager->init();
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

// ---- Start-up of the three places ------------------------------------------------------

// The floor of the start-up: every month file's bytes into memory, one after another.
double readFloor(const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        MonthReadStatus status = MonthReadStatus::Missing;
        MonthFileReader::loadFile(path, &status);
    }
    return seconds(timer);
}

// The three places started as the controller starts them: each built on its own thread with
// the cores shared out (parallel), or one after another with one thread each (as before).
double startThreePlaces(bool parallel)
{
    SystemClock clock;
    BenchHost host;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<NivoDataManager>> places;
    for (int location = 0; location < 3; ++location) {
        places.push_back(std::make_unique<NivoDataManager>(location, &clock, &host));
        if (parallel)
            places.back()->startCacheBuild(NivoDataManager::cacheBuildThreadsFor(3));
        else
            places.back()->setCacheBuildThreads(1);
    }
    for (const auto &place : places)
        place->init();
    const double took = seconds(timer);
    if (!places.front()->isCacheBuilt())
        out << "the cache of location 1 was not built\n";
    return took;
}

struct StartUpFigures
{
    double floor = 1e9;
    double oneThread = 1e9;
    double parallel = 1e9;
    double kept = 1e9;
};

void removeKeptSamples()
{
    QDir(KeptMonthSamples::folder()).removeRecursively();
}

// Best of three rounds each, alternating: every month parsed (the kept samples removed first),
// then with the samples the round before kept.
StartUpFigures timeStartUp(const QStringList &paths)
{
    StartUpFigures figures;
    for (int round = 0; round < 3; ++round) {
        figures.floor = std::min(figures.floor, readFloor(paths));
        removeKeptSamples();
        figures.oneThread = std::min(figures.oneThread, startThreePlaces(false));
        removeKeptSamples();
        figures.parallel = std::min(figures.parallel, startThreePlaces(true));
        figures.kept = std::min(figures.kept, startThreePlaces(true));
    }
    return figures;
}

// The same figures on two cores, from this program run again under taskset; empty when
// taskset is not there.
std::optional<StartUpFigures> timeStartUpOnTwoCores(const QString &dataHome)
{
    const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
    if (taskset.isEmpty())
        return std::nullopt;
    QProcess run;
    run.start(taskset,
              {QStringLiteral("-c"), QStringLiteral("0,1"), QCoreApplication::applicationFilePath(),
               dataHome, QStringLiteral("--start-up-only")});
    run.waitForFinished(-1);
    const QList<QByteArray> words =
        run.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (run.exitCode() != 0 || words.size() != 5 || words.at(0) != "start-up")
        return std::nullopt;
    return StartUpFigures{words.at(1).toDouble(), words.at(2).toDouble(), words.at(3).toDouble(),
                          words.at(4).toDouble()};
}

void printStartUp(const StartUpFigures &here, const std::optional<StartUpFigures> &twoCores)
{
    const auto ms = [](double s) {
        return QString::number(s * 1000, 'f', 1) + QStringLiteral(" ms");
    };
    const auto ratio = [](double s, double floor) { return QString::number(s / floor, 'f', 2); };
    const auto row = [&](const char *name, double StartUpFigures::*figure) {
        out << "  " << QString::fromLatin1(name).leftJustified(24)
            << ms(here.*figure).rightJustified(10) << "  x"
            << ratio(here.*figure, here.floor).leftJustified(6);
        if (twoCores)
            out << ms((*twoCores).*figure).rightJustified(12) << "  x"
                << ratio((*twoCores).*figure, twoCores->floor);
        out << "\n";
    };
    out << "\nstart-up of the three places (time / ratio to the floor):\n";
    out << "  " << QString().leftJustified(24)
        << QStringLiteral("%1 cores").arg(QThread::idealThreadCount()).rightJustified(10)
        << "        "
        << (twoCores ? QStringLiteral("taskset -c 0,1").rightJustified(12) : QString()) << "\n";
    row("floor (bytes in)", &StartUpFigures::floor);
    row("one thread (before)", &StartUpFigures::oneThread);
    row("parallel", &StartUpFigures::parallel);
    row("parallel, months kept", &StartUpFigures::kept);
    out << "  targets: parallel <= x1.50 here; on two cores parallel <= one thread";
    if (twoCores)
        out << " (" << ms(twoCores->parallel) << " against " << ms(twoCores->oneThread) << ")";
    out << "\n";
}

}   // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    BenchArguments command(QStringLiteral("Times the month files' reads and writes over the "
                                          "archive in DATA_HOME (made first when missing)."),
                           {QStringLiteral("DATA_HOME")});
    command.flag(QStringLiteral("quick"), QStringLiteral("Fewer rounds."));
    command.flag(QStringLiteral("start-up-only"), QStringLiteral("Only the start-up's reads."));
    command.flag(QStringLiteral("start-up-memory"),
                 QStringLiteral("The memory the start-up's reads take."));
    const QStringList arguments = command.parse(app, 1, 1);
    const QString dataHome = QFileInfo(arguments.at(0)).absoluteFilePath();
    const bool quick = command.isSet(QStringLiteral("quick"));
    const bool startUpOnly = command.isSet(QStringLiteral("start-up-only"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dataHome + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataHome + QStringLiteral("/config")));
    if (command.isSet(QStringLiteral("start-up-memory")))
        return startUpMemory();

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

    if (startUpOnly) {
        const StartUpFigures figures = timeStartUp(all);
        out << "start-up " << figures.floor << ' ' << figures.oneThread << ' ' << figures.parallel
            << ' ' << figures.kept << "\n";
        return 0;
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
    printSavesOffTheMainThread(dataHome, month.month);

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

    printStartUp(timeStartUp(all), timeStartUpOnTwoCores(dataHome));
    return 0;
}
