#pragma once
#include <QString>

// What the file system said of each month file right after this process wrote it or last
// found it readable (device, inode, size, change and modification times). A file that still
// shows the same is the one written and checked, so it needs no parse before it is replaced;
// any change to it, in place or by another file renamed over it, shows in these.
class WrittenFileIdentities final
{
public:
    WrittenFileIdentities() = delete;

    static void remember(const QString &path);
    static void forget(const QString &path);
    // True when the file at path is still the one remembered for it.
    static bool isUnchanged(const QString &path);
};
