/*
 * Lets one running program at a time hold a profile, through a lock file in its data folder.
 */
#include "ProfileLock.h"
#include "base/NivoPaths.h"

#include <QDir>

ProfileLock::ProfileLock() : lock(NivoPaths::dataHome() + QStringLiteral("/nivostat.lock"))
{
    // Zero keeps a lock from expiring by age, however long its holder runs.
    lock.setStaleLockTime(0);
}

bool ProfileLock::tryLock(QString *error)
{
    QDir().mkpath(NivoPaths::dataHome());
    if (lock.tryLock(0))
        return true;
    if (lock.error() == QLockFile::LockFailedError)
        *error = QStringLiteral("another Nivostat is already running on the profile in %1")
                     .arg(NivoPaths::dataHome());
    else
        *error = QStringLiteral("cannot create the lock file in %1").arg(NivoPaths::dataHome());
    return false;
}
