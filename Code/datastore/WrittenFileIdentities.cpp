/*
 * Keeps a per-path record of stat() results, so that a later stat() can tell whether a file is
 * still the one recorded. The map is shared by threads and is touched only under the lock, while
 * stat() runs outside it so that a slow disk does not hold up the others.
 */
#include "WrittenFileIdentities.h"

#include <QFile>
#include <QHash>
#include <mutex>
#include <sys/stat.h>

namespace {

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec changed = {};
    timespec modified = {};

    bool operator==(const Identity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

bool identityOf(const QString &path, Identity *identity)
{
    struct stat status = {};
    // Fails for a missing path and for anything but a regular file, such as a directory.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    *identity = {status.st_dev, status.st_ino, status.st_size, status.st_ctim, status.st_mtim};
    return true;
}

// Used by the save workers of every location at once.
std::mutex lock;
// Call with lock held; the reference is to the shared map itself.
QHash<QString, Identity> &identities()
{
    static QHash<QString, Identity> byPath;
    return byPath;
}

}   // namespace

void WrittenFileIdentities::remember(const QString &path)
{
    Identity identity;
    const bool known = identityOf(path, &identity);
    const std::lock_guard guard(lock);
    // A file that cannot be identified loses its old entry, so isUnchanged() then returns false
    // for it.
    if (known)
        identities().insert(path, identity);
    else
        identities().remove(path);
}

void WrittenFileIdentities::forget(const QString &path)
{
    const std::lock_guard guard(lock);
    identities().remove(path);
}

bool WrittenFileIdentities::isUnchanged(const QString &path)
{
    Identity now;
    if (!identityOf(path, &now))
        return false;
    const std::lock_guard guard(lock);
    const auto found = identities().constFind(path);
    return found != identities().constEnd() && *found == now;
}
