// Times a month save against its floor, writing the same bytes durably (write, fsync, rename,
// folder fsync), with the steps between: the XML written straight from the month and through a
// libplist tree (as before), and the check of the file being replaced. Then what a save on the
// worker blocks the main thread for. Last, the program itself runs headless on the archive with
// a fast clock, and its resident memory right after start-up is printed beside the highest it
// reaches over the cycles that follow.
//
// Usage: bench_month_save DATA_HOME [--cycles N] [--speed S] [--program PATH] [--saves-only]
// DATA_HOME holds Nivostat/NivoData/Location1..3 (see generate_month_archive; made when
// missing). The program run (by default the nivostat beside the bench folder) stores its
// readings into the archive's current months, with three simulated stations.

#include "datastore/FastMonthReader.h"
#include "datastore/FastMonthWriter.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/MonthHolder.h"
#include "datastore/WrittenFileIdentities.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

QString ms(double seconds)
{
    return QString::number(seconds * 1000, 'f', 1) + QStringLiteral(" ms");
}

QString ratio(double value, double floor)
{
    return QString::number(value / std::max(floor, 1e-9), 'f', 2);
}

// The newest complete month of location 1, the archive made first when it is missing.
MonthDictionary archiveMonth(const QString &dataHome)
{
    const QDate last = QDate::currentDate().addMonths(-1);
    const QString path =
        dataHome + QStringLiteral("/Nivostat/NivoData/Location1/%1/%2_Nivo_Data.xml")
                       .arg(last.year())
                       .arg(last.month());
    if (!QFileInfo::exists(path)) {
        const QString generator =
            QCoreApplication::applicationDirPath() + QStringLiteral("/generate_month_archive");
        if (QProcess::execute(generator, {dataHome}) != 0)
            return {};
    }
    return MonthFileReader::loadDictionary(path).month;
}

struct Timing
{
    std::vector<double> rounds;
    double median = 0;
    double best = 0;

    void add(double seconds) { rounds.push_back(seconds); }
    void finish()
    {
        std::sort(rounds.begin(), rounds.end());
        median = rounds[rounds.size() / 2];
        best = rounds.front();
    }
};

double secondsOf(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e9;
}

// What the save does before replacing a file this process did not write: read and parse it.
void checkAsTheSaveDoes(const QString &path)
{
    MonthReadStatus status = MonthReadStatus::Missing;
    const QByteArray bytes = MonthFileReader::loadFile(path, &status);
    const auto samples = std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
    MonthHeader header;
    if (!FastMonthReader::read(bytes.constData(), bytes.constData() + bytes.size(), &header,
                               samples.get()))
        MonthFileReader::readSamples(bytes, &header, samples.get());
}

// The steps taken in turn, round after round, so that a machine busy with other work slows
// the floor and the save alike.
void printSaves(const MonthDictionary &month)
{
    constexpr int rounds = 15;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("1_Nivo_Data.xml"));
    const QByteArray bytes = MonthFileWriter::toXml(month);
    MonthFileWriter::writeFileAtomically(path, bytes);

    Timing floor, fastXml, libplistXml, check, save, firstSave;
    for (int round = 0; round < rounds; ++round) {
        floor.add(secondsOf([&] { MonthFileWriter::writeFileAtomically(path, bytes); }));
        fastXml.add(secondsOf([&] {
            QByteArray xml;
            FastMonthWriter::toXml(month, &xml);
        }));
        if (round < 3)
            libplistXml.add(secondsOf([&] { MonthFileWriter::toXmlWithLibplist(month); }));
        check.add(secondsOf([&] { checkAsTheSaveDoes(path); }));
        // The first save of a month in a run: the file there was not written by this process
        // (nor is it, after the floor's write, by any save).
        WrittenFileIdentities::forget(path);
        firstSave.add(secondsOf([&] { MonthFileWriter::save(month, path); }));
        // A later save, over the file the save before wrote.
        save.add(secondsOf([&] { MonthFileWriter::save(month, path); }));
    }
    Timing before;
    for (int round = 0; round < 3; ++round)
        before.add(libplistXml.rounds[size_t(round)] + check.rounds[size_t(round)] +
                   floor.rounds[size_t(round)]);
    for (Timing *timing : {&floor, &fastXml, &libplistXml, &check, &save, &firstSave, &before})
        timing->finish();

    const auto row = [&floor](const char *name, const Timing &timing, bool ratios) {
        out << "  " << QString::fromLatin1(name).leftJustified(36) << ms(timing.median) << " ("
            << ms(timing.best) << ")";
        if (ratios)
            out << "  = " << ratio(timing.median, floor.median) << " ("
                << ratio(timing.best, floor.best) << ") x floor";
    };
    out << "month save (" << month.number_of_samples() << " samples, "
        << QString::number(double(bytes.size()) / 1e6, 'f', 2) << " MB; median (best) of " << rounds
        << "):\n";
    row("floor, the bytes written durably:", floor, false);
    out << "\n";
    row("XML written straight:", fastXml, true);
    out << "\n";
    row("XML through a libplist tree:", libplistXml, true);
    out << "  (before)\n";
    row("check of a file not written here:", check, true);
    out << "  (a parse, once a run and month)\n";
    row("save:", save, true);
    out << "  (target <= 2)\n";
    row("first save of a month in a run:", firstSave, true);
    out << "\n";
    row("before (libplist, check, write):", before, true);
    out << "\n";
}

// As the data manager saves its held month: handed to the worker, then the next reading changes
// the month (paying for unsharing the copy).
void printSaveBlocking(const MonthDictionary &month)
{
    constexpr int rounds = 9;
    std::vector<double> blocked;
    const QString path = MonthFilePaths::pathForMonth(2, 1990, 1);
    {
        MonthHolder holder(2);
        holder.hold(1990, 1, month, true);
        const QVariantMap changed = month.sampleArray.value(0);
        QElapsedTimer timer;
        for (int round = 0; round < rounds; ++round) {
            timer.start();
            holder.save();
            holder.month()->sampleArray[round] = changed;
            holder.markDirty();
            blocked.push_back(double(timer.nsecsElapsed()) / 1e9);
            holder.waitForSaves();
        }
        holder.waitForSaves();
    }
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
    std::sort(blocked.begin(), blocked.end());
    out << "  main thread blocked by a save:      " << ms(blocked[blocked.size() / 2]) << " (most "
        << ms(blocked.back()) << "; target <= 5 ms)\n";
}

long residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The program on the archive with three simulated places, until it quits after the cycles.
// Start-up ends with the console line that says loading finished; the resident set is read
// every 20 ms.
void printMemory(const QString &dataHome, const QString &program, int cycles, int speed)
{
    QTemporaryDir profile;
    QDir().mkpath(profile.path());
    QFile::link(QFileInfo(dataHome).absoluteFilePath(), profile.filePath(QStringLiteral("data")));
    QStringList arguments = {QStringLiteral("--headless"),
                             QStringLiteral("--verbose"),
                             QStringLiteral("--profile"),
                             profile.path(),
                             QStringLiteral("--cycles"),
                             QString::number(cycles),
                             QStringLiteral("--clock"),
                             QDateTime::currentDateTime().toString(Qt::ISODate) + u'@' +
                                 QString::number(speed)};
    const char *const towns[] = {"Glasgow", "Oslo", "Edinburgh"};
    for (int location = 1; location <= 3; ++location) {
        for (const QString &setting :
             {QStringLiteral("Location%1decoderName=Simulated station"),
              QStringLiteral("Location%1decoderName2="),
              QStringLiteral("Location%1_URL=") + QLatin1String(towns[location - 1]),
              QStringLiteral("Location%1InUse=YES"), QStringLiteral("imageryOn%1=NO")})
            arguments << QStringLiteral("--set") << setting.arg(location);
    }
    arguments << QStringLiteral("--set") << QStringLiteral("checkUpdates=NO");

    // A program outside the build tree finds the build's resources.
    const QString resources = QFileInfo(program).absolutePath() + QStringLiteral("/Resources");
    if (QFileInfo::exists(resources))
        arguments << QStringLiteral("--resources") << resources;

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    run.setProcessEnvironment(environment);
    run.start(program, arguments);
    if (!run.waitForStarted()) {
        out << "memory: " << program << " did not start\n";
        return;
    }
    long startUp = -1;
    long highest = 0;
    long last = 0;
    int fetches = 0;
    QByteArray pending;
    while (run.state() != QProcess::NotRunning) {
        run.waitForReadyRead(20);
        pending += run.readAll();
        const long now = residentKilobytes(run.processId());
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.contains("Finished loading."))
                startUp = now;
            else if (line.contains("---Fetching weather data for"))
                ++fetches;
        }
        if (now > 0 && startUp > 0) {
            highest = std::max(highest, now);
            last = now;
        }
    }
    if (startUp <= 0) {
        out << "memory: the start-up never finished (exit " << run.exitCode() << ")\n";
        return;
    }
    out << "memory over " << cycles << " cycles (" << fetches << " fetches) at a clock " << speed
        << "x faster:\n"
        << "  resident right after start-up:      " << startUp / 1024 << " MB\n"
        << "  highest after, over the cycles:     " << highest / 1024
        << " MB  = " << ratio(double(highest), double(startUp)) << " x start-up (target <= 1.15)\n"
        << "  at the end:                         " << last / 1024 << " MB\n";
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        out << "usage: bench_month_save DATA_HOME [--cycles N] [--speed S] [--program PATH] "
               "[--saves-only]\n";
        return 2;
    }
    const QString dataHome = QDir(arguments.takeFirst()).absolutePath();
    int cycles = 100;
    int speed = 900;
    bool savesOnly = false;
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../nivostat");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        const QString value = arguments.value(i + 1);
        if (name == QLatin1String("--cycles"))
            cycles = value.toInt(), ++i;
        else if (name == QLatin1String("--speed"))
            speed = value.toInt(), ++i;
        else if (name == QLatin1String("--program"))
            program = value, ++i;
        else if (name == QLatin1String("--saves-only"))
            savesOnly = true;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));

    const MonthDictionary month = archiveMonth(dataHome);
    if (month.sampleArray.isEmpty()) {
        out << "no archive month in " << dataHome << "\n";
        return 1;
    }
    printSaves(month);
    printSaveBlocking(month);
    out.flush();
    if (!savesOnly)
        printMemory(dataHome, program, std::max(cycles, 1), std::max(speed, 1));
    return 0;
}
