/*
 * Runs a command in two halves that together give a place new weather sources. The find half asks
 * the shared tool manager for matches, writes them to a JSON file in the cache folder and prints
 * them numbered. The set half reads that file back, so a number typed there refers to the stored
 * list and not to a fresh lookup. It checks its input first, builds one location record from the
 * chosen rows, takes the profile lock and hands the record to LocationChange. The return value is
 * 2 where the input or a choice has to be corrected and 1 where the work itself did not succeed.
 */
#include "LocationCommand.h"
#include "CommandArguments.h"
#include "CommandOutput.h"
#include "LocationChange.h"
#include "ProfileLock.h"
#include "base/NivoPaths.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

const char *const LocationCommand::usage = "find TEXT | set N --primary K [--second K] [--third K] "
                                           "[--keep-old-data|--delete-old-data]";
const char *const LocationCommand::summary =
    "look a place up through every decoder and number the candidates; make place N (1-3) the "
    "candidates K of the last find";

namespace {
const char *const command = "location";
// Writing and reading the candidates both loop over this list, so the two sides of the file agree.
// A field of a lookup row that is not named here is dropped when the row is stored.
const QStringList rowKeys = {QStringLiteral("city"), QStringLiteral("decoderName"),
                             QStringLiteral("code"), QStringLiteral("serverName")};

// The number is padded to three characters, so 2 becomes "  2" and the columns line up to 999. The
// texts go in through one arg call, which fills them in a single pass: a percent sign in a city
// name is not taken for a placeholder.
QString candidateLine(int number, const QVariantMap &row)
{
    return QStringLiteral("%1  %2  (%3: %4)\n")
        .arg(number, 3)
        .arg(row.value(QStringLiteral("city")).toString(),
             row.value(QStringLiteral("decoderName")).toString(),
             row.value(QStringLiteral("code")).toString());
}

// The list goes through QSaveFile, which replaces the old file at commit. If opening, writing or
// committing fails the result is false and the list of an earlier find stays as it was.
bool writeCandidates(const QString &searchText, const QList<QVariantMap> &rows)
{
    QJsonArray list;
    for (const QVariantMap &row : rows) {
        QJsonObject entry;
        for (const QString &key : rowKeys)
            entry.insert(key, row.value(key).toString());
        list.append(entry);
    }
    const QJsonObject root{{QStringLiteral("search"), searchText},
                           {QStringLiteral("candidates"), list}};
    QDir().mkpath(NivoPaths::cacheHome());
    QSaveFile file(LocationCommand::candidatesPath());
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson()) >= 0 &&
           file.commit();
}

// Fails in the same way for a file that is missing, is not JSON or holds no candidates, since
// unreadable JSON parses to an empty object. Rows are appended, so the caller passes an empty
// list. The search text may have been set even when the result is false.
bool readCandidates(QString *searchText, QList<QVariantMap> *rows)
{
    QFile file(LocationCommand::candidatesPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    *searchText = root.value(QStringLiteral("search")).toString();
    for (const QJsonValue &value : root.value(QStringLiteral("candidates")).toArray()) {
        QVariantMap row;
        for (const QString &key : rowKeys)
            row.insert(key, value.toObject().value(key).toString());
        rows->append(row);
    }
    return !rows->isEmpty();
}

// Joins the words with spaces, so an unquoted New York arrives as one search text. Returns 0 once
// the list is both stored and printed.
int find(const QStringList &words)
{
    const QString text = words.join(u' ');
    const QString trimmed = text.trimmed();
    // An empty text or a single character is refused here, before a lookup is started.
    if (trimmed.size() <= 1) {
        CommandOutput::fail(command, LocationChange::lookupErrorText(text));
        return 2;
    }
    const QList<QVariantMap> rows = NivoToolManager::sharedInstance()->getLocationLookup(trimmed);
    if (rows.isEmpty()) {
        CommandOutput::fail(command, LocationChange::lookupErrorText(text));
        return 1;
    }
    // Stored before it is printed: a numbered list on the screen is then one that set can read
    // back.
    if (!writeCandidates(trimmed, rows)) {
        CommandOutput::fail(command, QStringLiteral("the candidates could not be written to %1")
                                         .arg(LocationCommand::candidatesPath()));
        return 1;
    }
    QString out;
    // Rows count from 0 but are shown from 1, so row 0 is printed as candidate 1. The set half
    // subtracts the one again.
    for (int k = 0; k < rows.size(); ++k)
        out += candidateLine(k + 1, rows.at(k));
    out += QStringLiteral("Choose with: nivostat location set N --primary K [--second K] "
                          "[--third K]\n");
    CommandOutput::print(out);
    return 0;
}

// Settles the arguments, the stored list and the chosen roles before it takes the lock, so a
// typing mistake ends the command without the profile being touched. The words still include "set"
// itself, which is why the place is word 1 and exactly two words are expected.
int set(const CommandArguments &args)
{
    const QStringList &words = args.words();
    bool numberOk = false;
    // A missing place reads as an empty string, which does not convert, so numberOk also covers
    // too few words.
    const int place = words.value(1).toInt(&numberOk);
    if (words.size() != 2 || !numberOk || place < 1 || place > 3) {
        CommandOutput::fail(command, QStringLiteral("set needs the place, 1, 2 or 3"));
        return 2;
    }
    if (args.has(QStringLiteral("--keep-old-data")) &&
        args.has(QStringLiteral("--delete-old-data"))) {
        CommandOutput::fail(command,
                            QStringLiteral("--keep-old-data and --delete-old-data exclude each "
                                           "other"));
        return 2;
    }
    QString searchText;
    QList<QVariantMap> rows;
    if (!readCandidates(&searchText, &rows)) {
        CommandOutput::fail(command, QStringLiteral("no candidates: run 'nivostat location find "
                                                    "TEXT' first"));
        return 2;
    }

    // Each role takes one candidate and each candidate at most one role.
    const char *const roles[] = {"--primary", "--second", "--third"};
    // Holds the row index for each role, with -1 for a role that was not given.
    int chosen[3] = {-1, -1, -1};
    for (int r = 0; r < 3; ++r) {
        const QString option = QString::fromLatin1(roles[r]);
        if (!args.has(option))
            continue;
        bool ok = false;
        const int k = args.value(option).toInt(&ok);
        // The range follows the stored list: with 4 candidates, 1 to 4 are accepted. The ok flag
        // catches text that is no number.
        if (!ok || k < 1 || k > rows.size()) {
            CommandOutput::fail(command, QStringLiteral("%1: '%2' is not a candidate of the last "
                                                        "find (1 to %3)")
                                             .arg(option, args.value(option))
                                             .arg(rows.size()));
            return 2;
        }
        // Comparing with the earlier roles is enough to find a double. For --primary 2 --second 2,
        // the second pass has k - 1 = 1 and finds 1 in chosen[0]. A role left out holds -1, which
        // k - 1 cannot equal because k is at least 1.
        for (int earlier = 0; earlier < r; ++earlier) {
            if (chosen[earlier] == k - 1) {
                CommandOutput::fail(command,
                                    QStringLiteral("candidate %1 is given two roles").arg(k));
                return 2;
            }
        }
        chosen[r] = k - 1;
    }
    // One role is enough, and it need not be the primary.
    if (chosen[0] < 0 && chosen[1] < 0 && chosen[2] < 0) {
        CommandOutput::fail(command, QStringLiteral("set needs --primary, --second or --third"));
        return 2;
    }

    LocationStruct result;
    // The record has numbered fields instead of arrays; these pointers let one role index reach
    // the code and the name that belong together.
    QString *codes[3] = {&result.loc_url1, &result.loc_url2, &result.loc_url3};
    QString *names[3] = {&result.decoderName1, &result.decoderName2, &result.decoderName3};
    for (int r = 0; r < 3; ++r) {
        if (chosen[r] < 0)
            continue;
        const QVariantMap &row = rows.at(chosen[r]);
        *codes[r] = row.value(QStringLiteral("code")).toString();
        *names[r] = row.value(QStringLiteral("decoderName")).toString();
        // The place is named after the city of the first role given, in the order primary, second,
        // third. With --second 3 alone, the city of row 2 is used.
        if (result.loc_name.isEmpty())
            result.loc_name = row.value(QStringLiteral("city")).toString();
    }
    result.accepted = true;

    // Declared at function level so that it lives past the change, the stored search text and the
    // synchronize below.
    ProfileLock lock;
    if (QString problem; !lock.tryLock(&problem)) {
        CommandOutput::fail(command,
                            problem + QStringLiteral("; change the place in its Preferences, or "
                                                     "quit it first"));
        return 1;
    }
    const int index = place - 1;
    SettingsStore *settings = SettingsStore::sharedInstance();
    // Read before the change, because the messages further down need the name the place had until
    // now.
    const QString oldName = settings->stringForKey(Keys::Location.ofIndex(index));
    // With neither option the choice stays Ask. If the change then needs an answer, it comes back
    // as NeedsOldDataChoice and the user repeats the command with one of the options.
    const LocationChange::OldData oldData =
        args.has(QStringLiteral("--keep-old-data"))     ? LocationChange::OldData::Keep
        : args.has(QStringLiteral("--delete-old-data")) ? LocationChange::OldData::Delete
                                                        : LocationChange::OldData::Ask;
    LocationChange change(nullptr, {});
    const LocationChange::Outcome outcome = change.applyLocation(index, result, oldData, nullptr);
    switch (outcome) {
    case LocationChange::Outcome::NeedsOldDataChoice:
        CommandOutput::fail(command,
                            QStringLiteral("place %1 (%2) has data from other sources: say "
                                           "--keep-old-data or --delete-old-data; nothing was "
                                           "changed")
                                .arg(place)
                                .arg(oldName));
        return 2;
    case LocationChange::Outcome::Failed:
        CommandOutput::fail(command, QStringLiteral("the old data of place %1 could not be set "
                                                    "aside; nothing was changed")
                                         .arg(place));
        return 1;
    case LocationChange::Outcome::Changed:
    case LocationChange::Outcome::Unchanged:
        break;
    default:
        return 1;
    }
    // Stores the text that produced the candidates, which comes from the file because the set
    // arguments do not contain it. This also happens when the sources turned out to be unchanged.
    settings->setObject(searchText, Keys::LocationSearch.ofIndex(index));
    settings->synchronize();

    QString out = QStringLiteral("Place %1 is now %2.\n").arg(place).arg(result.loc_name);
    const char *const labels[] = {"primary", "second", "third"};
    for (int r = 0; r < 3; ++r) {
        if (chosen[r] >= 0)
            out += QStringLiteral("  %1 source: %2 (%3)\n")
                       .arg(QLatin1String(labels[r]), *names[r], *codes[r]);
    }
    // The order of these tests matters: with unchanged sources, --delete-old-data may have been
    // given too, and the message must then say that the data was kept. If no old data was kept and
    // no deletion was asked for, no line is added.
    if (outcome == LocationChange::Outcome::Unchanged)
        out += QStringLiteral("The sources are the same as before; its data is kept as it is.\n");
    else if (!change.keptFolder().isEmpty())
        out += QStringLiteral("The data of %1 was kept in %2.\n").arg(oldName, change.keptFolder());
    else if (oldData == LocationChange::OldData::Delete)
        out += QStringLiteral("The data of %1 was deleted.\n").arg(oldName);
    CommandOutput::print(out);
    return 0;
}
}   // namespace

QString LocationCommand::candidatesPath()
{
    return NivoPaths::cacheHome() + QStringLiteral("/LocationCandidates.json");
}

// The words after find are passed on as they are, so a dash in the search text is not read as an
// option. Without arguments the first word is empty and the final message appears.
int LocationCommand::run(const QStringList &arguments)
{
    const QString word = arguments.value(0);
    if (word == QLatin1String("find")) {
        if (arguments.size() < 2) {
            CommandOutput::fail(command, QStringLiteral("find needs the place to look for"));
            return 2;
        }
        return find(arguments.mid(1));
    }
    if (word == QLatin1String("set")) {
        CommandArguments args;
        QString error;
        if (!args.parse(arguments,
                        {QStringLiteral("--primary"), QStringLiteral("--second"),
                         QStringLiteral("--third")},
                        &error,
                        {QStringLiteral("--keep-old-data"), QStringLiteral("--delete-old-data")})) {
            CommandOutput::fail(command, error);
            return 2;
        }
        return set(args);
    }
    CommandOutput::fail(command, QStringLiteral("needs find or set (see --help)"));
    return 2;
}
