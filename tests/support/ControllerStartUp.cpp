/*
 * Drives a controller through its start-up and moves time on for tests that wait for signals.
 * prepareDecoderRun points the program at its resource folder and settings, so it belongs before
 * runStartUp. Both waits turn the event loop in ten-millisecond steps under a deadline.
 */
#include "ControllerStartUp.h"
#include "DecoderFolder.h"
#include "ManualClock.h"
#include "base/NivoPaths.h"
#include "core/NivoController.h"
#include "settings/SettingsStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

bool runStartUp(NivoController *controller, int timeoutMs)
{
    bool failed = false;
    // Connected before awakeFromNib, so that a failure reported during that call is caught too.
    // The lambda writes to a local variable, which is why the connection is cut before returning.
    const QMetaObject::Connection onFailure = QObject::connect(
        controller, &NivoController::startupFailed, controller, [&failed] { failed = true; });
    controller->awakeFromNib();
    const QDeadlineTimer deadline(timeoutMs);
    while (!controller->areWeBooted() && !failed && !controller->shuttingDown() &&
           !deadline.hasExpired())
        QTest::qWait(10);
    QObject::disconnect(onFailure);
    return controller->areWeBooted();
}

void prepareDecoderRun(const DecoderFolder &folder)
{
    QDir().mkpath(folder.resourceDir() + QStringLiteral("/Support_Applications"));
    // The source path is taken before setResourceDir changes the resource folder.
    QFile::copy(NivoPaths::localizationFile(),
                folder.resourceDir() + QStringLiteral("/Localizable.json"));
    NivoPaths::setResourceDir(folder.resourceDir());
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->registerStandardDefaults();
    settings->setObject(QStringLiteral("1"), QStringLiteral("docsVersion"));
}

bool waitForSignals(QSignalSpy &spy, int count, ManualClock *clock)
{
    const QDeadlineTimer deadline(60000);
    while (spy.size() < count && !deadline.hasExpired()) {
        QTest::qWait(10);
        clock->advance(0.1);
    }
    return spy.size() >= count;
}
