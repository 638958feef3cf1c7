/*
 * Checks the arguments, takes the profile lock, looks for existing readings and then lets one data
 * manager after the other generate the archive of its place. The exit code is 2 for wrong
 * arguments, 1 when the lock or existing readings stand in the way, and 0 after help or success.
 */
#include "GenerateTestArchiveCommand.h"
#include "CommandArguments.h"
#include "CommandOutput.h"
#include "ProfileLock.h"
#include "base/TimeBaseManager.h"
#include "datastore/DataFolderSurvey.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>

const char *const GenerateTestArchiveCommand::usage = "[--force]";
const char *const GenerateTestArchiveCommand::summary =
    "make the three places debug places with a test history of 2001 to 2004; a profile that "
    "holds readings is refused unless --force";

namespace {
constexpr const char *name = "generate-test-archive";
}   // namespace

int GenerateTestArchiveCommand::run(const QStringList &arguments)
{
    CommandArguments options;
    QString error;
    // A stray word passes parse() and leaves error empty, hence the fallback text.
    if (!options.parse(arguments, {}, &error, {QStringLiteral("--force")}) ||
        !options.words().isEmpty()) {
        CommandOutput::fail(name, error.isEmpty() ? QStringLiteral("takes no words") : error);
        return 2;
    }
    if (options.helpAsked()) {
        CommandOutput::print(
            QStringLiteral("Usage: nivostat %1 %2\n  %3\n")
                .arg(QLatin1String(name), QLatin1String(usage), QLatin1String(summary)));
        return 0;
    }
    // The lock object lives until run() returns, so it spans the survey as well as the writing.
    // Help is answered before it and needs no lock.
    ProfileLock lock;
    if (!lock.tryLock(&error)) {
        CommandOutput::fail(name, QStringLiteral("nothing was generated: ") + error);
        return 1;
    }
    QString where;
    // With --force the survey is not run at all.
    if (!options.has(QStringLiteral("--force")) && DataFolderSurvey::holdsReadings(&where)) {
        CommandOutput::fail(name, QStringLiteral("the profile already holds readings (%1 among "
                                                 "them); the test archive would replace the "
                                                 "years 2001 to 2004 of every place. Give "
                                                 "--force to generate it all the same.")
                                      .arg(where));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const Clock *clock = TimeBaseManager::sharedInstance()->clock();
    for (int place = 0; place < 3; ++place) {
        NivoDataManager manager(place, clock);
        manager.generateDebugArchive();
        // The manager is destroyed at the end of each pass, so its saves are waited for first, and
        // before success is reported.
        manager.waitForSaves();
        CommandOutput::print(
            QStringLiteral("Test archive for location %1 generated.\n").arg(place + 1));
    }
    SettingsStore::sharedInstance()->synchronize();
    // Milliseconds become seconds with two decimals: 12340 is printed as 12.34.
    CommandOutput::print(QStringLiteral("Nivo has finished generating the test data. Took %1 "
                                        "seconds\n")
                             .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2));
    return 0;
}
