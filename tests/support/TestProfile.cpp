#include "TestProfile.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/ManualClock.h"
#include "core/NivoPaths.h"
#include "core/NivoTime.h"
#include "core/TimeBaseManager.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"
#include "sources/ToolManagerDataLookup.h"

#include <QDir>

namespace {
void resetSingletons()
{
    NivoToolManager::resetSharedInstance();
    ToolManagerDataLookup::resetSharedInstance();
    TimeBaseManager::resetSharedInstance();
    LogManager::resetSharedInstance();
    SettingsStore::resetSharedInstance();
}
}   // namespace

TestProfile::TestProfile(const QDateTime &start)
{
    resetSingletons();
    const std::pair<const char *, const char *> homes[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
    for (const auto &[home, name] : homes) {
        const QString folder = dir.path() + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        qputenv(home, QFile::encodeName(folder));
    }
    auto clock = std::make_unique<ManualClock>(NivoTime::fromDateTime(start));
    manualClock = clock.get();
    TimeBaseManager::sharedInstance()->setClock(std::move(clock));
    NivoPaths::setResourceDir(QStringLiteral(NIVO_RESOURCES_DIR));
    Localization::sharedInstance()->load(NivoPaths::localizationFile());
}

TestProfile::~TestProfile()
{
    resetSingletons();
    NivoPaths::setResourceDir(QString());
}
