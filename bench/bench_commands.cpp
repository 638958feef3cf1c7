// Times what the command words do over an archive of three places, each beside its floor:
// `query` (one place) and `export` (one place, three places) over last calendar year against
// reading that year's month files' bytes, and `stats` against reading the bytes of the years
// the cache holds. With a second, longer archive the statistics of both are printed too: they
// read the same years, so they should take the same time.
//
// Each is timed twice: with every month parsed from its XML (the kept samples of the months
// removed before each run, as on the first read after a month changed), then with the months'
// samples kept from an earlier read, as a command finds them once the program has run.
//
// Usage: bench_commands DATA_HOME [LONGER_DATA_HOME]
// A DATA_HOME without an archive gets one from generate_month_archive (beside this program):
// 8 years for the first, 16 for the second. Each figure is the best of five runs, the files in
// the page cache for the floor and the command alike.

#include "base/SharedServices.h"
#include "core/ReadOnlyPlaces.h"
#include "datastore/KeptMonthSamples.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "datastore/SampleCache.h"
#include "reports/DataExportText.h"
#include "reports/DateRangeQueries.h"
#include "reports/StatsManager.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace {
QTextStream out(stdout);
constexpr int rounds = 5;
bool parseEveryMonth = false;   // the kept samples removed before each round

double best(const std::function<void()> &work)
{
    double fastest = 1e18;
    for (int round = 0; round < rounds; ++round) {
        if (parseEveryMonth)
            QDir(KeptMonthSamples::folder()).removeRecursively();
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

// Reads the month files of the places of a bit set from (year, month) back through count
// months into memory, as the floor of any reader of them; the bytes read.
qint64 readBytes(int places, int year, int month, int count)
{
    qint64 bytes = 0;
    for (int location = 0; location < 3; ++location) {
        if (!(places & (1 << location)))
            continue;
        for (int key = year * 12 + month - 1, n = 0; n < count; --key, ++n) {
            QFile file(MonthFilePaths::pathForMonth(location, key / 12, key % 12 + 1));
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
    }
    return bytes;
}

using Places = std::unique_ptr<ReadOnlyPlaces>;

// The places as the command words load them: read only, at once, of a span of months when
// given.
Places load(int placeSet, const QDateTime *from, const QDateTime *to)
{
    auto places = std::make_unique<ReadOnlyPlaces>();
    if (from && to)
        places->load(placeSet, *from, *to);
    else
        places->load(placeSet);
    return places;
}

DataManagerLookup lookupOf(const Places &places)
{
    return places->lookup();
}

QString figure(double value)
{
    return QString::number(value, 'f', 1);
}

void line(const char *what, double took, double floor, double target)
{
    out << QString::fromLatin1(what).leftJustified(30) << figure(took).rightJustified(8)
        << " ms   floor " << figure(floor).rightJustified(7) << " ms   ratio "
        << QString::number(took / std::max(floor, 1e-6), 'f', 2).rightJustified(6)
        << "   target <= " << QString::number(target, 'f', 1) << "\n";
}

bool ensureArchive(const QString &dataHome, int years)
{
    const QDate today = QDate::currentDate();
    if (QFileInfo::exists(dataHome + QStringLiteral("/Nivostat/NivoData/Location3/%1/%2_Nivo_"
                                                    "Data.xml")
                                         .arg(today.year())
                                         .arg(today.month())))
        return true;
    out << "no archive in " << dataHome << "; generating " << years << " years...\n";
    out.flush();
    const QString generator =
        QCoreApplication::applicationDirPath() + QStringLiteral("/generate_month_archive");
    return QProcess::execute(generator, {dataHome, QString::number(years)}) == 0;
}

void useArchive(const QString &dataHome)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataHome + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dataHome + QStringLiteral("/cache")));
}

// stats: its time and its floor, the bytes of the cached years of the three places.
std::pair<double, double> timeStatistics(qsizetype *length)
{
    const QDate today = QDate::currentDate();
    const int cachedMonths = (SampleCache::yearsCached - 1) * 12 + today.month();
    const bool parsing = std::exchange(parseEveryMonth, false);
    const double floor = best([&] { readBytes(7, today.year(), today.month(), cachedMonths); });
    parseEveryMonth = parsing;
    const double took = best([&] {
        const Places places = load(7, nullptr, nullptr);
        QObject owner;
        StatsManager stats;
        stats.setDataManagers(&owner, lookupOf(places));
        *length = stats.getStatsString().size();
    });
    return {took, floor};
}
}   // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool statsOnly = arguments.removeAll(QStringLiteral("--stats-only")) > 0;
    parseEveryMonth = arguments.removeAll(QStringLiteral("--parse")) > 0;   // with --only
    // For a profiler: one command's work, run over and over.
    QString only;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--only"));
        at > 0 && at + 1 < arguments.size()) {
        only = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    if (arguments.size() < 2) {
        out << "usage: bench_commands DATA_HOME [LONGER_DATA_HOME]\n";
        return 2;
    }
    const QString dataHome = QFileInfo(arguments.at(1)).absoluteFilePath();
    if (!ensureArchive(dataHome, 8))
        return 1;
    useArchive(dataHome);
    SharedServices::Lifetime services;
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->registerStandardDefaults();
    for (const char *key : {"Location1InUse", "Location2InUse", "Location3InUse"})
        settings->setTransient(QStringLiteral("YES"), QString::fromLatin1(key));

    if (statsOnly) {
        qsizetype length = 0;
        parseEveryMonth = true;
        const double parsed = timeStatistics(&length).first;
        parseEveryMonth = false;
        const auto [took, floor] = timeStatistics(&length);
        out << "stats-ms " << took << " parsed-ms " << parsed << " floor-ms " << floor << "\n";
        return 0;
    }

    const int year = QDate::currentDate().year() - 1;
    const QDateTime from(QDate(year, 1, 1), QTime(0, 0));
    const QDateTime to(QDate(year + 1, 1, 1), QTime(0, 0));
    const double yearOfOne = best([&] { readBytes(1, year, 12, 12); });
    const double yearOfThree = best([&] { readBytes(7, year, 12, 12); });
    out << "archive " << dataHome << ", the year " << year << ": "
        << QString::number(double(readBytes(1, year, 12, 12)) / 1e6, 'f', 1) << " MB a place; "
        << QThread::idealThreadCount() << " cores\n";

    QString answer;
    const auto query = [&] {
        return best([&] {
            const Places places = load(1, &from, &to);
            DateRangeQueries queries(lookupOf(places));
            answer = queries.answer(
                queries.queryForDates(StatsQuery::Highest, SelectorTemperature, 0, from, to));
        });
    };
    qsizetype exported = 0;
    // The export's steps, the best of the rounds each: loading, then the text, the samples read
    // from the caches as it is made (as the command makes it).
    std::array<double, 2> exportSteps{};
    const auto exportOf = [&](int placeSet) {
        exportSteps.fill(1e18);
        return best([&] {
            QElapsedTimer step;
            step.start();
            const Places places = load(placeSet, &from, &to);
            const double loaded = double(step.nsecsElapsed()) / 1e6;
            DataExportText text(lookupOf(places));
            text.setFromDate(from);
            text.setToDate(to);
            text.setForFile(true);
            exported = text.createDataUtf8(placeSet).size();
            const double written = double(step.nsecsElapsed()) / 1e6;
            exportSteps = {std::min(exportSteps[0], loaded),
                           std::min(exportSteps[1], written - loaded)};
        });
    };
    const auto stepsOf = [&] {
        return QStringLiteral("    (loading %1 ms, the samples and the text %2 ms)\n")
            .arg(figure(exportSteps[0]), figure(exportSteps[1]));
    };
    if (!only.isEmpty()) {
        for (int round = 0; round < 4; ++round) {
            if (only == QLatin1String("query"))
                query();
            else if (only == QLatin1String("export"))
                exportOf(1);
            else if (only == QLatin1String("export3"))
                exportOf(7);
            else if (only == QLatin1String("stats"))
                timeStatistics(&exported);
        }
        return 0;
    }
    for (const bool parsing : {true, false}) {
        parseEveryMonth = parsing;
        const double queryTook = query();
        const double exportOne = exportOf(1);
        const QString stepsOfOne = stepsOf();
        const double exportThree = exportOf(7);
        const QString stepsOfThree = stepsOf();
        qsizetype length = 0;
        const auto [stats, statsFloor] = timeStatistics(&length);

        out << (parsing ? "every month parsed from its XML:\n"
                        : "the months' samples kept from an earlier read:\n");
        line("query highest temperature", queryTook, yearOfOne, 3);
        line("export, one place", exportOne, yearOfOne, 3);
        out << stepsOfOne;
        line("export, three places", exportThree, yearOfThree, 3);
        out << stepsOfThree;
        line("stats", stats, statsFloor, 1.5);
        out << "  (" << answer << "; " << exported << " bytes exported; " << length
            << " characters of statistics)\n";
    }

    if (arguments.size() > 2) {
        const QString longer = QFileInfo(arguments.at(2)).absoluteFilePath();
        if (!ensureArchive(longer, 16))
            return 1;
        // Both in a fresh process of their own, one after the other, so that neither pays
        // for what the runs above left in this one.
        std::array<std::array<double, 2>, 2> both{};
        const QStringList archives = {dataHome, longer};
        for (int which = 0; which < 2; ++which) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--stats-only"), archives.at(which)});
            child.waitForFinished(-1);
            const QStringList words =
                QString::fromUtf8(child.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
            const qsizetype at = words.indexOf(QStringLiteral("stats-ms"));
            const qsizetype parsedAt = words.indexOf(QStringLiteral("parsed-ms"));
            if (at < 0 || at + 1 >= words.size() || parsedAt < 0 || parsedAt + 1 >= words.size()) {
                out << "the statistics run over " << archives.at(which) << " failed\n";
                return 1;
            }
            both[size_t(which)] = {words.at(parsedAt + 1).toDouble(), words.at(at + 1).toDouble()};
        }
        for (size_t kept = 0; kept < 2; ++kept)
            out << "stats, " << (kept ? "months kept" : "months parsed") << ", " << dataHome << " "
                << figure(both[0][kept]) << " ms, " << longer << " " << figure(both[1][kept])
                << " ms: ratio "
                << QString::number(both[1][kept] / std::max(both[0][kept], 1e-6), 'f', 2)
                << " (target within 10 %)\n";
    }
    return 0;
}
