/*
 * Answers one statistics question from the command line. The words and options are checked one
 * after another, and the first mistake ends the run with exit code 2 before any month file is
 * read. Only then is the single place asked about loaded read only, for the months of the range,
 * and the answer sentence printed.
 */
#include "QueryCommand.h"

#include "CommandArguments.h"
#include "CommandOutput.h"
#include "ReadOnlyPlaces.h"
#include "datastore/NivoDataManager.h"
#include "reports/DateRangeQueries.h"

#include <QDateTime>

const char *const QueryCommand::usage =
    "highest|lowest|average|total QUANTITY --location N --from WHEN --to WHEN";
const char *const QueryCommand::summary =
    "the highest, lowest, average or total of a quantity over a date range, as a sentence";

namespace {
// Handed to CommandOutput with each failure and with the list of skipped files.
constexpr const char *name = "query";

// The order matters: run() passes a word's index plus one as the query type, so "highest" is 1 and
// "total" is 4.
const char *const types[] = {"highest", "lowest", "average", "total"};
// In the order of the query sheet's quantity pop-ups.
const char *const quantities[] = {"temperature", "dewpoint", "pressure", "windspeed",
                                  "precipitation"};

// Takes the array by reference so that its length comes from its type, and gives the index of the
// exact match or -1. The comparison is case-sensitive, so callers lower the word first.
template <size_t N> int positionOf(const char *const (&names)[N], const QString &word)
{
    for (size_t i = 0; i < N; ++i) {
        if (word == QLatin1String(names[i]))
            return int(i);
    }
    return -1;
}
}   // namespace

int QueryCommand::run(const QStringList &arguments)
{
    CommandArguments options;
    QString error;
    if (!options.parse(
            arguments,
            {QStringLiteral("--location"), QStringLiteral("--from"), QStringLiteral("--to")},
            &error)) {
        CommandOutput::fail(name, error);
        return 2;
    }
    // Help is answered before the words are checked, so it works with no other argument given.
    if (options.helpAsked()) {
        CommandOutput::print(
            QStringLiteral("Usage: nivostat [--profile DIR] [--set KEY=VALUE]... query %1\n"
                           "Prints %2, from the measured samples of location N (1-3).\n"
                           "  QUANTITY           temperature, dewpoint, pressure, windspeed or "
                           "precipitation\n"
                           "                     (a total is of precipitation)\n"
                           "  --from, --to WHEN  the range: a date and time (2026-03-05T14:30, "
                           "05-Mar-2026, 14:30),\n"
                           "                     now, today, yesterday, a weekday (last Monday) "
                           "or 3 hours ago\n")
                .arg(QLatin1String(usage), QLatin1String(summary)));
        return 0;
    }
    const QStringList &words = options.words();
    if (words.isEmpty()) {
        CommandOutput::fail(name, QStringLiteral("say highest, lowest, average or total"));
        return 2;
    }
    const int type = positionOf(types, words.at(0).toLower());
    if (type < 0) {
        CommandOutput::fail(
            name, QStringLiteral("'%1' is not highest, lowest, average or total").arg(words.at(0)));
        return 2;
    }
    if (words.size() < 2) {
        CommandOutput::fail(name, QStringLiteral("QUANTITY is missing (temperature, dewpoint, "
                                                 "pressure, windspeed or precipitation)"));
        return 2;
    }
    const int item = positionOf(quantities, words.at(1).toLower());
    if (item < 0) {
        CommandOutput::fail(name, QStringLiteral("'%1' is not temperature, dewpoint, pressure, "
                                                 "windspeed or precipitation")
                                      .arg(words.at(1)));
        return 2;
    }
    // The position in quantities is a menu position, not a DataSelector, and has to be translated
    // before it is compared or queried.
    const int selector = DateRangeQueries::selectorOfMenuItem(item);
    // This can only be checked once both words are known, since each is valid by itself: "total
    // pressure" fails here, "total precipitation" passes.
    if (type + 1 == StatsQuery::Total && selector != SelectorPrecipitation) {
        CommandOutput::fail(
            name, QStringLiteral("'%1': a total is of precipitation only").arg(words.at(1)));
        return 2;
    }
    if (words.size() > 2) {
        CommandOutput::fail(name, QStringLiteral("unknown argument '%1'").arg(words.at(2)));
        return 2;
    }
    // All three options are required; the first one missing, in this order, is the one named.
    for (const char *required : {"--location", "--from", "--to"}) {
        if (!options.has(QLatin1String(required))) {
            CommandOutput::fail(name, QStringLiteral("%1 is missing").arg(QLatin1String(required)));
            return 2;
        }
    }
    bool ok = false;
    // Users count locations from 1 and the code from 0. Text that is not a number leaves ok false,
    // so it is refused along with 0 and 4.
    const int location = options.value(QStringLiteral("--location")).toInt(&ok) - 1;
    if (!ok || location < 0 || location > 2) {
        CommandOutput::fail(name, QStringLiteral("--location: '%1' is not 1, 2 or 3")
                                      .arg(options.value(QStringLiteral("--location"))));
        return 2;
    }
    QDateTime from;
    QDateTime to;
    // The || stops at the first date that cannot be read, so error tells of that one.
    if (!CommandOutput::dateOfOption(QStringLiteral("--from"),
                                     options.value(QStringLiteral("--from")), &from, &error) ||
        !CommandOutput::dateOfOption(QStringLiteral("--to"), options.value(QStringLiteral("--to")),
                                     &to, &error)) {
        CommandOutput::fail(name, error);
        return 2;
    }

    ReadOnlyPlaces places;
    // The set has one bit for each place: location 2 has index 1 and gives the set 2. The load
    // makes a manager for it even when the place is not in use, so the pointer below is not null.
    places.load(1 << location, from, to);
    NivoDataManager *manager = places.manager(location);
    if (!manager->isLocationInUse()) {
        CommandOutput::fail(
            name, QStringLiteral("--location: location %1 is not in use").arg(location + 1));
        return 2;
    }
    CommandOutput::nameSkippedFiles(name, places.skippedMonthFiles());
    // The lookup refers back to places, which therefore has to outlive queries.
    DateRangeQueries queries(places.lookup());
    CommandOutput::print(
        queries.answer(queries.queryForDates(type + 1, selector, location, from, to)) + u'\n');
    return 0;
}
