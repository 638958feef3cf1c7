/*
 * Checks, backs up and restores the folder of month files. run() validates the whole command line
 * before it calls check(), backup() or restore(), so these can rely on having their file argument.
 * check() and backup() leave the data folder's contents to be read only by the survey and backup
 * code, while restore() takes the profile lock, verifies the backup, shows what would change and
 * asks before it writes. Failures return 1 and bad arguments 2.
 */
#include "DataCommand.h"
#include "CommandArguments.h"
#include "CommandOutput.h"
#include "ProfileLock.h"
#include "base/NivoPaths.h"
#include "datastore/DataBackup.h"
#include "datastore/DataFolderSurvey.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

const char *const DataCommand::usage = "check | backup FILE | restore FILE [--yes]";
const char *const DataCommand::summary =
    "check every month file of the data folder, back it up into one .tar.gz file, or restore "
    "it from one (restore asks first unless --yes)";

namespace {
constexpr const char *name = "data";

QString when(const QDateTime &time)
{
    // The dash keeps the table column filled when there is no time to show.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("-");
}

int check()
{
    // A negative width pads on the right and a positive one on the left: -5 turns "1" into "1" and
    // four spaces, 6 puts "12" behind four spaces. The rows below repeat these widths, so heading
    // and rows must be changed together.
    QString text = QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                       .arg(QStringLiteral("Place"), -5)
                       .arg(QStringLiteral("Name"), -20)
                       .arg(QStringLiteral("Months"), 6)
                       .arg(QStringLiteral("Oldest reading"), -16)
                       .arg(QStringLiteral("Newest reading"), -16)
                       .arg(QStringLiteral("Slots filled"), 21)
                       .arg(QStringLiteral("Disk use"), 10);
    QStringList problems;
    int months = 0;
    const QLocale c = QLocale::c();
    // Places count from 0 in the code and from 1 in the table. All three are surveyed, whether or
    // not they have a name.
    for (int place = 0; place < 3; ++place) {
        const DataFolderSurvey::Place survey = DataFolderSurvey::survey(place);
        months += survey.months;
        problems += survey.problems;
        const QString placeName =
            SettingsStore::sharedInstance()->stringForKey(Keys::Location.ofIndex(place));
        // The name is cut to 20 characters, the width of its column, because padding alone would
        // let a longer one push the rest of the row aside.
        text +=
            QStringLiteral("%1  %2  %3  %4  %5  %6  %7\n")
                .arg(place + 1, -5)
                .arg(placeName.left(20), -20)
                .arg(survey.months, 6)
                .arg(when(survey.oldestReading), -16)
                .arg(when(survey.newestReading), -16)
                .arg(QStringLiteral("%1 of %2").arg(survey.slotsFilled).arg(survey.slotCount), 21)
                .arg(c.formattedDataSize(survey.bytes, 1, QLocale::DataSizeSIFormat), 10);
    }
    text += u'\n';
    if (problems.isEmpty()) {
        text += QStringLiteral("Checked %1 month files: no problems.\n").arg(months);
    } else {
        text += QStringLiteral("Checked %1 month files: %2 problems.\n")
                    .arg(months)
                    .arg(problems.size());
        for (const QString &problem : problems)
            text += QStringLiteral("  ") + problem + u'\n';
    }
    CommandOutput::print(text);
    // One problem at any place is enough for 1, so a script can tell the outcome without reading
    // the table.
    return problems.isEmpty() ? 0 : 1;
}

int backup(const QString &file)
{
    QString reason;
    if (!DataBackup::backup(NivoPaths::nivoDataDir(), file, &reason)) {
        CommandOutput::fail(name, reason);
        return 1;
    }
    // The size is read from the finished file, so this must stay behind the successful backup()
    // call.
    CommandOutput::print(QStringLiteral("Backed up %1 to %2 (%3).\n")
                             .arg(NivoPaths::nivoDataDir(), QFileInfo(file).absoluteFilePath(),
                                  QLocale::c().formattedDataSize(QFileInfo(file).size(), 1,
                                                                 QLocale::DataSizeSIFormat)));
    return 0;
}

int restore(const QString &file, bool confirmed)
{
    // Taken first and kept in scope to the end, also while the question waits for an answer, so
    // that the plan shown is made and carried out under the same lock.
    ProfileLock lock;
    QString reason;
    if (!lock.tryLock(&reason)) {
        CommandOutput::fail(name, QStringLiteral("nothing was restored: ") + reason);
        return 1;
    }
    DataBackup::Manifest manifest;
    // Fills the manifest that the plan and the messages below are built from, so nothing may use
    // it before this has succeeded.
    if (!DataBackup::verify(file, &manifest, &reason)) {
        CommandOutput::fail(name, reason + QStringLiteral(" Nothing was restored."));
        return 1;
    }
    // Compares the backup with the data folder before anything is written; afterwards it could no
    // longer be seen which files were newer on disk.
    const DataBackup::Plan plan = DataBackup::plan(manifest, NivoPaths::nivoDataDir());
    QString text =
        QStringLiteral("The backup made %1 holds %2 files: %3 not in the data folder, "
                       "%4 replacing a file there, %5 the same.\n")
            .arg(manifest.created.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
            .arg(manifest.files.size())
            .arg(plan.added)
            .arg(plan.replaced)
            .arg(plan.unchanged);
    if (!plan.newerOnDisk.isEmpty()) {
        text += QStringLiteral("These files changed after the backup was made; their newer "
                               "contents will be lost:\n");
        for (const QString &newer : plan.newerOnDisk)
            text += QStringLiteral("  ") + newer + u'\n';
    }
    // Printed with --yes as well, so the files about to lose newer contents are named even when no
    // question follows.
    CommandOutput::print(text);
    if (!confirmed) {
        // The question goes to standard error, so it is still seen when standard output is
        // redirected to a file.
        std::fputs("Restore the backup into the data folder? Type yes to go on: ", stderr);
        std::fflush(stderr);
        QTextStream input(stdin);
        // Case and surrounding blanks do not matter, but a lone "y" is a refusal. At the end of
        // the input readLine() gives a null text, so a run with nothing to read restores nothing
        // and returns 1.
        if (input.readLine().trimmed().toLower() != QLatin1String("yes")) {
            CommandOutput::fail(name, QStringLiteral("nothing was restored"));
            return 1;
        }
    }
    if (!DataBackup::restore(file, NivoPaths::nivoDataDir(), &reason)) {
        CommandOutput::fail(name, reason);
        return 1;
    }
    CommandOutput::print(QStringLiteral("Restored %1 files into %2.\n")
                             .arg(manifest.files.size())
                             .arg(NivoPaths::nivoDataDir()));
    return 0;
}
}   // namespace

int DataCommand::run(const QStringList &arguments)
{
    CommandArguments options;
    QString error;
    // No option here takes a value, and --yes is a flag, so "--yes=1" is refused as a mistake.
    if (!options.parse(arguments, {}, &error, {QStringLiteral("--yes")})) {
        CommandOutput::fail(name, error);
        return 2;
    }
    const QStringList &words = options.words();
    // Comes before the words are checked, so "data --help" works without an action. A mistake in
    // the options is reported first, even beside --help.
    if (options.helpAsked()) {
        CommandOutput::print(QStringLiteral("Usage: nivostat data %1\n  %2\n")
                                 .arg(QLatin1String(usage), QLatin1String(summary)));
        return 0;
    }
    const QString action = words.value(0);
    // The count includes the action itself: "check" alone is 1, "backup FILE" is 2. An unknown
    // action also gets 2 but is refused by its name below.
    const int expected = action == QLatin1String("check") ? 1 : 2;
    if ((action != QLatin1String("check") && action != QLatin1String("backup") &&
         action != QLatin1String("restore")) ||
        words.size() != expected) {
        CommandOutput::fail(name,
                            QStringLiteral("usage: nivostat data %1").arg(QLatin1String(usage)));
        return 2;
    }
    // Refused rather than ignored, since the other two actions ask nothing.
    if (options.has(QStringLiteral("--yes")) && action != QLatin1String("restore")) {
        CommandOutput::fail(name, QStringLiteral("--yes belongs to restore"));
        return 2;
    }
    if (action == QLatin1String("check"))
        return check();
    if (action == QLatin1String("backup"))
        return backup(words.at(1));
    return restore(words.at(1), options.has(QStringLiteral("--yes")));
}
