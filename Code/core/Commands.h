#pragma once
#include <QString>
#include <QStringList>

// The commands a script or cron job runs instead of the program ("nivostat export ..."). A
// command needs no display; one that reads takes no instance lock and stores no setting, one
// that changes the profile (location set) takes the lock first. It returns the process's exit
// status: 0 done, 1 failed, 2 bad arguments.
namespace Commands {
struct Entry
{
    const char *name;
    const char *usage;     // the arguments, for --help
    const char *summary;   // one line, for --help
    int (*run)(const QStringList &arguments);
    bool readsHistory = false;   // reads the weather history only: makes nothing in a profile
};

bool isCommand(const QString &name);
// The command reads the weather history and nothing else: a profile must exist for it.
bool readsHistoryOnly(const QString &name);
// Runs the command after the profile, resources and settings are in place.
int run(const QString &name, const QStringList &arguments);
// The "Commands:" section of --help; empty while there are none.
QString helpText();
}   // namespace Commands
