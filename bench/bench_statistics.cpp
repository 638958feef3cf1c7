// Times the statistics text of the three places (records, the 28, 7 and 1-day summaries and
// the twelve month tables of every cached year) against one plain scan of their sample caches,
// sample by sample as the readers of the cache see them, and prints the ratio.
//
// Usage: bench_statistics DATA_HOME
// DATA_HOME holds Nivostat/NivoData/Location1..3 (see generate_month_archive). When it holds
// no archive yet, generate_month_archive (beside this program) makes one first.

#include "BenchArguments.h"
#include "base/SharedServices.h"
#include "base/SystemClock.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "reports/StatsManager.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <memory>

namespace {
QTextStream out(stdout);

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The oldest index the cache holds (the history may reach further back, on disk only).
int oldestCachedIndex(const NivoDataManager &place)
{
    int oldest = -1;
    if (const SampleCache *cache = place.sampleCache()) {
        for (int y = 0; y < SampleCache::yearsCached; ++y)
            oldest = std::max(oldest, cache->year(y).start_index);
    }
    return oldest;
}

// Every cached sample of each place, whole, from index 0 back; the sum keeps the reads.
double scanOnce(const std::array<std::unique_ptr<NivoDataManager>, 3> &places, double *sum)
{
    QElapsedTimer timer;
    timer.start();
    for (const auto &place : places) {
        const int oldest = oldestCachedIndex(*place);
        for (int index = 0; index <= oldest; ++index)
            *sum += place->getSampleByIndex(index).temperature_C;
    }
    return milliseconds(timer);
}
}   // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    BenchArguments command(QStringLiteral("Times the statistics over the archive in DATA_HOME "
                                          "(made first when missing)."),
                           {QStringLiteral("DATA_HOME")});
    const QStringList arguments = command.parse(app, 1, 1);
    const QString dataHome = QFileInfo(arguments.at(0)).absoluteFilePath();
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dataHome + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataHome + QStringLiteral("/config")));
    const QDate today = QDate::currentDate();
    if (!QFileInfo::exists(MonthFilePaths::pathForMonth(0, today.year(), today.month()))) {
        out << "no archive in " << dataHome << "; generating one...\n";
        out.flush();
        const QString generator =
            QCoreApplication::applicationDirPath() + QStringLiteral("/generate_month_archive");
        if (QProcess::execute(generator, {dataHome}) != 0) {
            out << "generation failed\n";
            return 1;
        }
    }

    SharedServices::Lifetime services;
    SettingsStore::sharedInstance()->registerStandardDefaults();
    SystemClock clock;
    std::array<std::unique_ptr<NivoDataManager>, 3> places;
    qint64 cached = 0;
    for (int index = 0; index < 3; ++index) {
        places[size_t(index)] = std::make_unique<NivoDataManager>(index, &clock);
        places[size_t(index)]->initLocationReadOnly();
        cached += oldestCachedIndex(*places[size_t(index)]) + 1;
    }
    QObject owner;
    StatsManager stats;
    stats.setDataManagers(&owner, [&places](int index) { return places[size_t(index)].get(); });

    // Best of seven, alternating: the machine may be shared.
    double sum = 0;
    double scan = 1e9;
    double build = 1e9;
    qsizetype length = 0;
    for (int round = 0; round < 7; ++round) {
        scan = std::min(scan, scanOnce(places, &sum));
        QElapsedTimer timer;
        timer.start();
        length = stats.getStatsString().size();
        build = std::min(build, milliseconds(timer));
    }
    out << "cached samples: " << cached << " (three places, "
        << QString::number(double(cached) / 3 / (365.25 * 96), 'f', 1) << " years each)\n";
    out << "one scan of the caches:  " << QString::number(scan, 'f', 1) << " ms\n";
    out << "statistics text:         " << QString::number(build, 'f', 1) << " ms (" << length
        << " characters; target <= 50 ms)\n";
    out << "ratio statistics / scan: " << QString::number(build / std::max(scan, 1e-6), 'f', 2)
        << "\n";
    return sum == 0 ? 1 : 0;
}
