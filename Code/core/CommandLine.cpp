/*
 * Turns the launch arguments into LaunchOptions and an Action telling the caller how to go on.
 * parse() walks the list once and hands values to takeValue(), parseClock() and parseSetting(),
 * which write their own error line when they refuse one. Until a command word appears, each
 * argument must be a known option; after it, only the shared options are read here and the rest is
 * collected for the command. withAbsoluteFolders() works on the raw list instead, and needs no
 * parse beforehand.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "NivoController.h"
#include "base/NivoTime.h"
#include "settings/SettingsDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {
// Finds an option's value either behind its '=' or in the next argument. In the second case *i is
// moved onto the value, so the caller's loop goes on behind it; on failure *i stays where it was
// and *error is set.
bool takeValue(const QStringList &arguments, qsizetype *i, const QString &name,
               QString *inlineValue, QString *value, QString *error)
{
    // Null means that no '=' was given. "--profile=" leaves an empty but non-null text, which
    // counts as a value here and is left to the caller to judge.
    if (!inlineValue->isNull()) {
        *value = *inlineValue;
        return true;
    }
    if (*i + 1 >= arguments.size()) {
        *error = QStringLiteral("%1 needs a value").arg(name);
        return false;
    }
    // "--profile --cycles 0" forgot the folder; taking "--cycles" as one would hide the mistake.
    const QString &next = arguments.at(*i + 1);
    if (next.startsWith(QLatin1String("--")) || next == QLatin1String("-h")) {
        *error = QStringLiteral("%1 needs a value, not the option '%2'").arg(name, next);
        return false;
    }
    *value = arguments.at(++*i);
    return true;
}

// Reads START[@SPEED], split at the last '@': "2026-03-05T14:30@60" starts the clock at 14:30 and
// runs it sixty times as fast. Without an '@' the speed text stays null and clockSpeed is not
// touched. A trailing '@' gives an empty, non-null speed, which is refused because it is no
// number.
bool parseClock(const QString &value, LaunchOptions *options, QString *error)
{
    QString start = value;
    QString speed;
    const qsizetype at = value.lastIndexOf(u'@');
    if (at >= 0) {
        start = value.left(at);
        speed = value.mid(at + 1);
    }
    if (!NivoTime::parseIso(start, &options->clockStart)) {
        *error = QStringLiteral("--clock: '%1' is not an ISO 8601 date and time").arg(start);
        return false;
    }
    if (!speed.isNull()) {
        bool ok = false;
        options->clockSpeed = speed.toDouble(&ok);
        if (!ok || !std::isfinite(options->clockSpeed) || options->clockSpeed <= 0 ||
            options->clockSpeed > 1e6) {
            *error = QStringLiteral("--clock: speed '%1' must be a number above 0").arg(speed);
            return false;
        }
    }
    // Set last, so that a value refused in either part does not switch the clock on, although
    // clockStart may already be written.
    options->clockSet = true;
    return true;
}

// Checks the key against the known settings but keeps the value as the text typed, without
// checking it against the key's kind.
bool parseSetting(const QString &value, LaunchOptions *options, QString *error)
{
    const qsizetype equals = value.indexOf(u'=');
    // Refuses a text without '=' (-1) as well as one with an empty key (0). Only the first '='
    // separates, so the value may contain more of them, and it may be empty.
    if (equals <= 0) {
        *error = QStringLiteral("--set: '%1' is not KEY=VALUE").arg(value);
        return false;
    }
    const QString key = value.left(equals);
    SettingsDefaults::Kind kind;
    if (!SettingsDefaults::kindOf(key, &kind)) {
        *error = QStringLiteral("--set: unknown setting '%1'").arg(key);
        return false;
    }
    if (kind == SettingsDefaults::Kind::Dictionary) {
        *error = QStringLiteral("--set: '%1' cannot be set from the command line").arg(key);
        return false;
    }
    // Appended rather than replaced: a key given twice stays in the list twice, in the order
    // typed.
    options->settings.append({key, value.mid(equals + 1)});
    return true;
}
}   // namespace

// Stops at the first mistake, --help or --version, so the arguments behind it are neither read nor
// checked. What was read before stays in *options, whichever action is returned.
CommandLine::Action CommandLine::parse(const QStringList &arguments, LaunchOptions *options,
                                       QString *error)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString inlineValue;
        // Only names starting with "--" are split at '='; name then holds the bare option for the
        // comparisons below, while arguments.at(i) keeps the text as typed.
        if (name.startsWith(QLatin1String("--"))) {
            const qsizetype equals = name.indexOf(u'=');
            if (equals > 0) {
                inlineValue = name.mid(equals + 1);
                name.truncate(equals);
            }
        }
        QString value;
        const bool shared = name == QLatin1String("--profile") ||
                            name == QLatin1String("--resources") ||
                            name == QLatin1String("--set") || name == QLatin1String("--verbose");
        // With "--profile DIR export --from X --verbose", export becomes the command, "--from" and
        // "X" go to it, and --verbose is still read here. A --help behind the command word also
        // goes to the command instead of ending in Action::Help. The argument is passed on
        // unsplit, so the command sees "--from=X" whole.
        if (!options->command.isEmpty() && !shared) {
            options->commandArguments.append(arguments.at(i));
            continue;
        }
        // A word that is no command falls through to the last branch and is reported as an unknown
        // argument.
        if (!name.startsWith(u'-') && Commands::isCommand(name)) {
            options->command = name;
        } else if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            return Action::Help;
        } else if (name == QLatin1String("--version")) {
            return Action::Version;
        } else if (name == QLatin1String("--headless")) {
            if (!inlineValue.isNull()) {
                *error = QStringLiteral("--headless takes no value");
                return Action::Error;
            }
            options->headless = true;
        } else if (name == QLatin1String("--verbose")) {
            if (!inlineValue.isNull()) {
                *error = QStringLiteral("--verbose takes no value");
                return Action::Error;
            }
            options->verbose = true;
        } else if (name == QLatin1String("--profile") || name == QLatin1String("--resources")) {
            if (!takeValue(arguments, &i, name, &inlineValue, &value, error))
                return Action::Error;
            // Catches "--profile=" and an empty argument such as "--profile ''", both of which
            // takeValue() lets through.
            if (value.isEmpty()) {
                *error = QStringLiteral("%1 needs a folder").arg(name);
                return Action::Error;
            }
            // A folder that does not exist yet is accepted; only an existing path that is no
            // folder is refused.
            const QFileInfo given(value);
            if (given.exists() && !given.isDir()) {
                *error = QStringLiteral("%1: '%2' is a file, not a folder").arg(name, value);
                return Action::Error;
            }
            (name == QLatin1String("--profile") ? options->profileDir : options->resourceDir) =
                value;
        } else if (name == QLatin1String("--cycles")) {
            if (!takeValue(arguments, &i, name, &inlineValue, &value, error))
                return Action::Error;
            bool ok = false;
            options->cycles = value.toInt(&ok);
            // toInt() returns 0 on failure, which would pass for a valid "--cycles 0", so ok
            // decides. Negative numbers are refused too, which leaves -1 to mean that the option
            // was not given.
            if (!ok || options->cycles < 0) {
                *error =
                    QStringLiteral("--cycles: '%1' is not a whole number of 0 or more").arg(value);
                return Action::Error;
            }
        } else if (name == QLatin1String("--clock")) {
            if (!takeValue(arguments, &i, name, &inlineValue, &value, error) ||
                !parseClock(value, options, error))
                return Action::Error;
        } else if (name == QLatin1String("--set")) {
            if (!takeValue(arguments, &i, name, &inlineValue, &value, error) ||
                !parseSetting(value, options, error))
                return Action::Error;
        } else {
            *error = QStringLiteral("unknown argument '%1' (see --help)").arg(arguments.at(i));
            return Action::Error;
        }
    }
    return options->command.isEmpty() ? Action::Run : Action::Command;
}

// Works on a copy and resolves relative folders against the current working folder, so it must run
// before that folder changes. The walk does not stop at a command word, since both options are
// allowed behind one.
QStringList CommandLine::withAbsoluteFolders(const QStringList &arguments)
{
    QStringList result = arguments;
    for (qsizetype i = 1; i < result.size(); ++i) {
        for (const QLatin1String option :
             {QLatin1String("--profile"), QLatin1String("--resources")}) {
            const QString &argument = result.at(i);
            // The folder stands in the next argument; the extra ++i steps over it, so it is not
            // itself compared with the options. A missing or empty folder is left as it is.
            if (argument == option && i + 1 < result.size() && !result.at(i + 1).isEmpty()) {
                result[i + 1] = QDir(result.at(i + 1)).absolutePath();
                ++i;
                break;
            }
            const QString prefix = option + u'=';
            if (argument.startsWith(prefix) && argument.size() > prefix.size()) {
                // Run from /srv/x, "--profile=data" becomes "--profile=/srv/x/data".
                result[i] = prefix + QDir(argument.mid(prefix.size())).absolutePath();
                break;
            }
        }
    }
    return result;
}

// The single %1 takes the commands' section, which brings its own closing blank line. Another
// percent sign followed by a digit in this text would be taken as a further place marker.
QString CommandLine::helpText()
{
    return QStringLiteral(
               "Usage: nivostat [options]\n"
               "       nivostat [--profile DIR] [--set KEY=VALUE]... COMMAND [arguments]\n"
               "A personal weather station: records the weather at up to three places every 15 "
               "minutes.\n\n"
               "Options:\n"
               "  --headless              run without windows and without a display (as a "
               "service);\n"
               "                          the log goes to standard error\n"
               "  --profile DIR           keep every per-user file under DIR (DIR/config, "
               "DIR/data,\n"
               "                          DIR/cache instead of the XDG homes)\n"
               "  --resources DIR         the resource folder (default: <exe "
               "dir>/../share/nivostat,\n"
               "                          else <exe dir>/Resources)\n"
               "  --cycles N              quit in order after N completed weather cycles; 0 quits "
               "right\n"
               "                          after start-up\n"
               "  --clock START[@SPEED]   run the program's clock from START (ISO 8601, local "
               "time) at\n"
               "                          SPEED times real time (default 1); timers run SPEED "
               "times "
               "sooner\n"
               "  --set KEY=VALUE         store a setting before start-up (repeatable)\n"
               "  --verbose               also write the developer console lines to standard "
               "error\n"
               "  --version               print the version and exit\n"
               "  --help                  print this help and exit\n\n"
               "%1"
               "Exit status: 0 after a normal quit, 1 when the program cannot run (no display "
               "without\n"
               "--headless, another Nivostat on the same profile, an unwritable installation), 2 "
               "for\n"
               "bad arguments.\n")
        .arg(Commands::helpText());
}

QString CommandLine::versionText()
{
    // NIVO_VERSION has to be a string literal, because QStringLiteral builds its text at compile
    // time.
    return QStringLiteral("Nivostat %1 (build %2)\n")
        .arg(QStringLiteral(NIVO_VERSION))
        .arg(NivoController::buildNumberValue);
}
