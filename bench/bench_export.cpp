// Times the data export of one year of one place into a file, beside the floor of scanning the
// same year of the sample cache once (every sample read back whole), and prints their ratio.
// The export should take no more than 100 ms.
//
// Usage: bench_export DATA_HOME
// DATA_HOME holds Nivostat/NivoData/Location1 (see generate_month_archive); when it holds no
// history yet, generate_month_archive (beside this program) writes the last 13 months of one
// place first.

#include "BenchArguments.h"
#include "base/LogManager.h"
#include "base/TimeBaseManager.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "reports/DataExportText.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <algorithm>

namespace {
// A slot is a quarter of an hour, 96 to a day, so this is 365 * 96 = 35040 slots.
constexpr int slotsOfAYear = 365 * 96;
constexpr int rounds = 5;

// Reading the timer does not stop it; dividing nanoseconds by 1e6 keeps the fraction, so 1,500,000
// ns gives 1.5.
double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
}   // namespace

// The exit code carries the verdict: 0 when the best export meets the target, 1 when it does not,
// when the generator fails or when the file cannot be written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    BenchArguments command(QStringLiteral("Times the data export over a year of one place's "
                                          "history in DATA_HOME (made first when missing)."),
                           {QStringLiteral("DATA_HOME")});
    const QStringList arguments = command.parse(app, 1, 1);
    const QString dataHome = QFileInfo(arguments.at(0)).absoluteFilePath();
    // The three variables are set before the first path or setting is asked for, and the generator
    // started below inherits them.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dataHome + QStringLiteral("/cache")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dataHome + QStringLiteral("/config")));
    setVerboseConsole(false);

    const QDate today = QDate::currentDate();
    // Only the current month's file decides. That month is usually unfinished, so twelve more are
    // generated beside it to reach 365 days back.
    if (!QFileInfo::exists(MonthFilePaths::pathForMonth(0, today.year(), today.month()))) {
        out << "no history in " << dataHome << "; generating 13 months of one place...\n";
        // The stream buffers its text, so without the flush this message would appear only after
        // the long wait for the generator.
        out.flush();
        const QString generator =
            QCoreApplication::applicationDirPath() + QStringLiteral("/generate_month_archive");
        // execute() waits for the program to end and returns a negative value when it cannot start
        // or crashes, so the test against 0 covers those cases too.
        if (QProcess::execute(generator,
                              {dataHome, QStringLiteral("--months"), QStringLiteral("13"),
                               QStringLiteral("--locations"), QStringLiteral("1")}) != 0) {
            out << "generation failed\n";
            return 1;
        }
    }

    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->registerStandardDefaults();
    // The settings key counts places from 1 and the manager from 0; both mean the same place here.
    settings->setTransient(QStringLiteral("YES"), QStringLiteral("Location1InUse"));
    NivoDataManager manager(0);
    manager.initLocationReadOnly();

    // The floor: one pass over the year's samples.
    double scan = 1e9;
    // Summed from every sample read and printed at the end, so the compiler cannot drop the reads
    // as unused.
    double checksum = 0;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        // Runs from 35040 down to 1, which makes 35040 reads a round; index 0 is not read.
        for (int index = slotsOfAYear; index > 0; --index) {
            const WeatherSample sample = manager.getSampleByIndex(index);
            checksum += sample.temperature_C + sample.validation;
        }
        scan = std::min(scan, milliseconds(timer));
    }

    // The lambda holds a reference to the manager, which is declared first and therefore outlives
    // the export object.
    DataExportText text([&manager](int location) { return location == 0 ? &manager : nullptr; });
    const QDateTime now = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    // 900 seconds a slot times 35040 slots is 31,536,000 seconds, exactly 365 days.
    text.setFromDate(now.addSecs(-900LL * slotsOfAYear));
    text.setToDate(now);
    text.setForFile(true);
    const QString path = dataHome + QStringLiteral("/bench_export.txt");
    double exportTime = 1e9;
    qsizetype characters = 0;
    qsizetype rows = 0;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        // Building the text and writing it both fall inside the timed stretch.
        const QString data = text.createData(1);
        QString error;
        if (!DataExportText::writeFile(path, data, &error)) {
            out << "cannot write " << path << ": " << error << "\n";
            return 1;
        }
        // The time is taken before the lines are counted below, so that count is not part of it.
        exportTime = std::min(exportTime, milliseconds(timer));
        characters = data.size();
        rows = data.count(u'\n');
    }
    QFile::remove(path);

    out << "one year of one place (" << rows << " lines, "
        << QString::number(characters / 1e6, 'f', 1) << " M characters), best of " << rounds
        << ":\n";
    out << "  scan of the cache once      " << QString::number(scan, 'f', 1) << " ms\n";
    out << "  export into a file          " << QString::number(exportTime, 'f', 1) << " ms  ("
        << QString::number(exportTime / scan, 'f', 1)
        << " x the scan; target 100 ms: " << (exportTime <= 100.0 ? "met" : "NOT met") << ")\n";
    out << "  (checksum " << checksum << ")\n";
    // Compares the unrounded time, as the printed verdict does: 100.04 ms prints as 100.0 ms and
    // still misses the target.
    return exportTime <= 100.0 ? 0 : 1;
}
