/*
 * Gives a test its own surroundings by destroying the shared services and then pointing the XDG
 * variables into a temporary folder, so that services made afterwards keep their files there. The
 * clock goes in before localization and settings are touched. The destructor ends the services
 * again.
 */
#include "TestProfile.h"
#include "ManualClock.h"
#include "base/Localization.h"
#include "base/NivoPaths.h"
#include "base/NivoTime.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsStore.h"

#include <QDir>

TestProfile::TestProfile(const QDateTime &start, ClockKind kind, Network network)
{
    resetServices();
    const std::pair<const char *, const char *> homes[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
    for (const auto &[home, name] : homes) {
        const QString folder = dir.path() + u'/' + QString::fromLatin1(name);
        QDir().mkpath(folder);
        qputenv(home, QFile::encodeName(folder));
    }
    if (kind == ClockKind::Manual) {
        auto clock = std::make_unique<ManualClock>(NivoTime::fromDateTime(start));
        // Taken before the move, which leaves clock empty. The pointer is good only while the
        // timebase keeps the clock.
        manualClock = clock.get();
        TimeBaseManager::sharedInstance()->setClock(std::move(clock));
    }
    NivoPaths::setResourceDir(QStringLiteral(NIVO_RESOURCES_DIR));
    Localization::sharedInstance()->load(NivoPaths::localizationFile());
    if (network == Network::Off) {
        SettingsStore *settings = SettingsStore::sharedInstance();
        for (const char *key : {"imageryOn1", "imageryOn2", "imageryOn3", "FTPEnabled"})
            settings->setObject(QStringLiteral("NO"), QString::fromLatin1(key));
        settings->setObject(QString(), QStringLiteral("updateURL"));
    }
}

TestProfile::~TestProfile()
{
    // The body runs before the dir member is destroyed, so the services end while their folder
    // still exists.
    resetServices();
    NivoPaths::setResourceDir(QString());
}

void TestProfile::registerDefaults()
{
    SettingsStore::sharedInstance()->registerStandardDefaults();
}

void TestProfile::resetServices()
{
    SharedServices::destroyAll();
}
