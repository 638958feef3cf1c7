#include "ProfileLock.h"
#include "base/NivoPaths.h"

#include <QDir>

namespace {
QString lockPath()
{
    QDir().mkpath(NivoPaths::dataHome());
    return NivoPaths::dataHome() + QStringLiteral("/nivostat.lock");
}
}   // namespace

ProfileLock::ProfileLock() : lock(lockPath())
{
    lock.setStaleLockTime(0);
}

bool ProfileLock::take(QString *reason)
{
    if (lock.tryLock(0))
        return true;
    *reason =
        lock.error() == QLockFile::LockFailedError
            ? QStringLiteral("another Nivostat is running on the profile in %1; quit it first")
                  .arg(NivoPaths::dataHome())
            : QStringLiteral("cannot create the lock file in %1").arg(NivoPaths::dataHome());
    return false;
}
