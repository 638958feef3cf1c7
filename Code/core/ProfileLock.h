#pragma once
#include <QLockFile>
#include <QString>

// The lock a running Nivostat holds on its profile, so that two programs never write the same
// month files. A command that writes the data folder takes it too, for as long as it works.
class ProfileLock final
{
    Q_DISABLE_COPY_MOVE(ProfileLock)
public:
    ProfileLock();

    // False, with the reason for the person, when another Nivostat holds the profile or the lock
    // cannot be made.
    bool take(QString *reason);

private:
    QLockFile lock;
};
