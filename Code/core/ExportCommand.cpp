/*
 * Turns the command's options into a range, a set of places and a set of columns, and writes the
 * matching samples to standard output or to a file. All options are checked before a month file is
 * read, and the first fault ends the run with 2. After that ReadOnlyPlaces loads the months and
 * DataExportText builds the text from them in one piece. A failed write gives 1; help, a finished
 * export and a range with nothing to export give 0.
 */
#include "ExportCommand.h"

#include "CommandArguments.h"
#include "CommandOutput.h"
#include "ReadOnlyPlaces.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "reports/DataExportText.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

const char *const ExportCommand::usage =
    "--from WHEN --to WHEN [--locations N] [--items LIST] [--output FILE]";
const char *const ExportCommand::summary =
    "the stored samples from WHEN to WHEN as tab-separated text, oldest first, in your units";

namespace {
// The command's name as handed to CommandOutput with each error and with the list of skipped
// files.
constexpr const char *name = "export";

// Through links and "..": the folder the file would land in, as the system sees it.
bool insideDataFolder(const QString &output)
{
    // canonicalPath is empty for a folder that does not exist. There is then no month file to
    // replace, so any output is allowed.
    const QString data = QDir(NivoPaths::nivoDataDir()).canonicalPath();
    if (data.isEmpty())
        return false;
    QFileInfo target(QDir::cleanPath(QFileInfo(output).absoluteFilePath()));
    QString folder = target.absolutePath();
    // The nearest folder that exists stands for those the export would make below it.
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    const QString real = QDir(folder).canonicalPath();
    // The added slash keeps a neighbour with a longer name apart: with data in /h/data,
    // /h/data/2001 is inside and /h/data2 is not.
    return real == data || real.startsWith(data + u'/');
}

// Switches all columns off and then on again one by one as they are named, so order and repetition
// make no difference. Upper case and spaces around a word are accepted. After a failure items may
// be half filled and must not be used.
bool parseItems(const QString &list, DataExportText::Items *items, QString *error)
{
    items->fill(false);
    const QStringList words = list.split(u',', Qt::SkipEmptyParts);
    for (const QString &raw : words) {
        const QString word = raw.trimmed().toLower();
        int found = -1;
        for (int item = 0; item < DataExportText::ItemCount; ++item) {
            if (DataExportText::itemName(item) == word)
                found = item;
        }
        if (found < 0) {
            *error = QStringLiteral("--items: '%1' is not one of time, conditions, temperature, "
                                    "dewpoint, windspeed, winddirection, pressure, precipitation")
                         .arg(raw.trimmed());
            return false;
        }
        (*items)[size_t(found)] = true;
    }
    // Reached by an empty value or by commas alone, because empty parts are skipped when the list
    // is split.
    if (words.isEmpty()) {
        *error = QStringLiteral("--items: the list is empty");
        return false;
    }
    return true;
}
}   // namespace

int ExportCommand::run(const QStringList &arguments)
{
    CommandArguments options;
    QString error;
    if (!options.parse(arguments,
                       {QStringLiteral("--from"), QStringLiteral("--to"),
                        QStringLiteral("--locations"), QStringLiteral("--items"),
                        QStringLiteral("--output")},
                       &error)) {
        CommandOutput::fail(name, error);
        return 2;
    }
    // Comes before the test for the required options, so that help can be had without --from and
    // --to.
    if (options.helpAsked()) {
        CommandOutput::print(
            QStringLiteral("Usage: nivostat [--profile DIR] [--set KEY=VALUE]... export %1\n"
                           "Prints %2.\n"
                           "  --from, --to WHEN  the range: a date and time (2026-03-05T14:30, "
                           "05-Mar-2026, 14:30),\n"
                           "                     now, today, yesterday, a weekday (last Monday) "
                           "or 3 hours ago\n"
                           "  --locations N      the places as a bit set: 1 location 1, 2 "
                           "location 2, 4 location 3\n"
                           "                     (7 all; default: the export window's choice)\n"
                           "  --items LIST       a comma list of time, conditions, temperature, "
                           "dewpoint,\n"
                           "                     windspeed, winddirection, pressure, "
                           "precipitation (default all)\n"
                           "  --output FILE      write the file whole instead of standard "
                           "output\n")
                .arg(QLatin1String(usage), QLatin1String(summary)));
        return 0;
    }
    // No option takes free-standing words, so the first one left over is reported, for example the
    // second half of a date that was not quoted.
    if (!options.words().isEmpty()) {
        CommandOutput::fail(name,
                            QStringLiteral("unknown argument '%1'").arg(options.words().first()));
        return 2;
    }
    for (const char *required : {"--from", "--to"}) {
        if (!options.has(QLatin1String(required))) {
            CommandOutput::fail(name, QStringLiteral("%1 is missing").arg(QLatin1String(required)));
            return 2;
        }
    }
    QDateTime from;
    QDateTime to;
    // The || stops at the first date that fails, so error belongs to that one and --from is
    // reported before --to.
    if (!CommandOutput::dateOfOption(QStringLiteral("--from"),
                                     options.value(QStringLiteral("--from")), &from, &error) ||
        !CommandOutput::dateOfOption(QStringLiteral("--to"), options.value(QStringLiteral("--to")),
                                     &to, &error)) {
        CommandOutput::fail(name, error);
        return 2;
    }

    // One bit for each place: 5 is 4 + 1 and means locations 1 and 3.
    int locations = 0;
    if (options.has(QStringLiteral("--locations"))) {
        bool ok = false;
        locations = options.value(QStringLiteral("--locations")).toInt(&ok);
        if (!ok || locations < 1 || locations > 7) {
            CommandOutput::fail(name, QStringLiteral("--locations: '%1' is not a place bit set "
                                                     "from 1 to 7")
                                          .arg(options.value(QStringLiteral("--locations"))));
            return 2;
        }
    } else {
        // The menu's choice counts from 0, and one more makes it the bit set: 0 gives 1, location
        // 1 alone, and 6 gives 7, all three. The mask keeps the result within the three place
        // bits.
        locations =
            int(SettingsStore::sharedInstance()->integerForKey(Keys::exportLocationMenu) + 1) & 7;
    }

    DataExportText::Items items = DataExportText::allItems();
    if (options.has(QStringLiteral("--items")) &&
        !parseItems(options.value(QStringLiteral("--items")), &items, &error)) {
        CommandOutput::fail(name, error);
        return 2;
    }
    const QString output = options.value(QStringLiteral("--output"));
    // Must be refused here, because further down an empty output stands for standard output.
    if (options.has(QStringLiteral("--output")) && output.isEmpty()) {
        CommandOutput::fail(name, QStringLiteral("--output needs a file name"));
        return 2;
    }

    if (!output.isEmpty() && insideDataFolder(output)) {
        CommandOutput::fail(name, QStringLiteral("--output: '%1' is inside the data folder %2, "
                                                 "where it could replace a month file; export "
                                                 "elsewhere")
                                      .arg(output, NivoPaths::nivoDataDir()));
        return 2;
    }

    // Declared before text, which is built on its lookup, so that it is destroyed after it.
    ReadOnlyPlaces places;
    DataExportText text(places.lookup());
    text.setFromDate(from);
    text.setToDate(to);
    text.setItems(items);
    text.setForFile(true);
    // Asked once the range and the items are set but before loading, so a refused export costs no
    // reading. The summary explains why, and the command still ends with 0.
    if (!text.canExport()) {
        CommandOutput::print(text.updateSummary() + u'\n');
        return 0;
    }
    // Has to come before createDataUtf8, which takes the samples from these places. Month files
    // that were skipped are named, and the export goes on without them.
    places.load(locations, from, to);
    CommandOutput::nameSkippedFiles(name, places.skippedMonthFiles());
    const QByteArray data = text.createDataUtf8(locations);
    if (output.isEmpty()) {
        CommandOutput::printBytes(data);
        return 0;
    }
    // The options were sound and only the writing failed, hence 1 and not 2. The failure goes to
    // the log as well as to the user.
    if (!DataExportText::writeFile(output, data, &error)) {
        logError(QStringLiteral("***ERROR*** Couldn't export data to disk. Path was:"));
        logEntry(output);
        CommandOutput::fail(name, QStringLiteral("Data export failed. %1: %2").arg(output, error));
        return 1;
    }
    return 0;
}
