#include "ServiceManager.h"

#include <QByteArray>
#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace ServiceManager {
namespace {
void notify(const char *state)
{
    // unset_environment = 0: a restarted copy started by us must still reach the manager.
    sd_notify(0, state);
}

bool journalStream()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (colon <= 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    struct stat status = {};
    if (!deviceOk || !inodeOk || fstat(STDERR_FILENO, &status) != 0)
        return false;
    return qulonglong(status.st_dev) == device && qulonglong(status.st_ino) == inode;
}
}   // namespace

void notifyReady()
{
    notify("READY=1");
}

void notifyStopping()
{
    notify("STOPPING=1");
}

void notifyWatchdog()
{
    notify("WATCHDOG=1");
}

bool standardErrorIsJournal()
{
    static const bool journal = journalStream();
    return journal;
}
}   // namespace ServiceManager
