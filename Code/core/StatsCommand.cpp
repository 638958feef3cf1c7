/*
 * Loads every place read only, hands the lookup to the shared StatsManager and writes its text to
 * standard output.
 */
#include "StatsCommand.h"

#include "CommandOutput.h"
#include "ReadOnlyPlaces.h"
#include "reports/StatsManager.h"

#include <QObject>
#include <cstdio>

int StatsCommand::run(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "nivostat stats: takes no arguments (got '%s')\n",
                     arguments.first().toLocal8Bit().constData());
        return 2;
    }
    ReadOnlyPlaces places;
    // Bits 0 to 2, all three locations.
    places.load(7);
    CommandOutput::nameSkippedFiles("stats", places.skippedMonthFiles());
    // Declared after places, so it is destroyed before the managers are.
    QObject owner;
    StatsManager *stats = StatsManager::sharedInstance();
    stats->setDataManagers(&owner, places.lookup());
    const QByteArray text = stats->getStatsString().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    // Output that cannot be written gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
