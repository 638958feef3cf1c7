#pragma once
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

class ManualClock;

// A fresh per-user profile for one test: XDG homes in a temporary folder, new settings, log and
// timebase, a manual clock at a chosen local time and the build tree's resources.
class TestProfile final
{
    Q_DISABLE_COPY_MOVE(TestProfile)
public:
    explicit TestProfile(const QDateTime &start = QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    ~TestProfile();

    QString path() const { return dir.path(); }
    ManualClock *clock() const { return manualClock; }

private:
    QTemporaryDir dir;
    ManualClock *manualClock = nullptr;   // owned by the timebase
};
