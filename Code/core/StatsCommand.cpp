#include "StatsCommand.h"

#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "reports/StatsManager.h"

#include <QObject>
#include <array>
#include <cstdio>
#include <memory>

int StatsCommand::run(const QStringList &arguments)
{
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "nivostat stats: takes no arguments (got '%s')\n",
                     arguments.first().toLocal8Bit().constData());
        return 2;
    }
    const Clock *clock = TimeBaseManager::sharedInstance()->clock();
    std::array<std::unique_ptr<NivoDataManager>, 3> places;
    for (int index = 0; index < 3; ++index) {
        places[size_t(index)] = std::make_unique<NivoDataManager>(index, clock);
        places[size_t(index)]->initLocationReadOnly();
    }
    QObject owner;
    StatsManager *stats = StatsManager::sharedInstance();
    stats->setDataManagers(&owner, [&places](int index) { return places[size_t(index)].get(); });
    const QByteArray text = stats->getStatsString().toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
