#pragma once
#include <QLockFile>
#include <QString>

// The lock that lets one Nivostat at a time write a profile's month files and settings. A lock
// left by a crashed run does not count.
class ProfileLock final
{
    Q_DISABLE_COPY_MOVE(ProfileLock)
public:
    ProfileLock();

    // False with *error saying why: another Nivostat holds the profile, or no lock can be made.
    bool tryLock(QString *error);

private:
    QLockFile lock;
};
