#pragma once
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

class ManualClock;

// A fresh per-user profile for one test: XDG homes in a temporary folder, every shared service
// made anew (and destroyed again at the end), a manual clock at a chosen local time (or the
// system clock) and the build tree's resources. Everything that would reach a network (the
// satellite pictures, the update check, the upload) is switched off in the profile's settings; a
// test that wants one switches it on again (or asks for the plain defaults).
class TestProfile final
{
    Q_DISABLE_COPY_MOVE(TestProfile)
public:
    enum class ClockKind
    {
        Manual,
        System
    };
    enum class Network
    {
        Off,          // pictures and uploads off, no update address
        AsDefaults,   // no setting written: the table's defaults answer
    };

    explicit TestProfile(const QDateTime &start = QDateTime(QDate(2026, 3, 1), QTime(12, 0)),
                         ClockKind kind = ClockKind::Manual, Network network = Network::Off);
    ~TestProfile();

    QString path() const { return dir.path(); }
    QString filePath(const QString &relative) const { return dir.filePath(relative); }
    ManualClock *clock() const { return manualClock; }   // null with the system clock

    // The settings table's defaults, as the controller registers them at start-up.
    static void registerDefaults();
    // Destroys every shared service (log, timebase, settings, decoder registry, mail ...).
    static void resetServices();

private:
    QTemporaryDir dir;
    ManualClock *manualClock = nullptr;   // owned by the timebase
};
