#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class NivoDataManager;
class SettingsStore;

// What following the settings sets in motion, as the owner hands it in.
struct FollowedParts
{
    std::function<NivoDataManager *(int locationIndex)> store;   // null while not loaded
    std::function<void()> updateStats;
    std::function<void()> updateDockIcon;   // nothing without windows
    std::function<void()> redraw;           // nothing without windows
    std::function<void(double seconds)> dockPeriod;
};

// Tells the parts of the program that depend on a setting when it changes, so a value written
// by the preferences or a command is followed at once, without a restart: units re-read, the
// dock icon and the graphs redrawn, the dock timer and the restart script started or stopped.
class SettingsFollower final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsFollower)
public:
    SettingsFollower(FollowedParts parts, SettingsStore *store, QObject *parent = nullptr);

    // What a change of the key sets in motion (also used by tests).
    enum Effect
    {
        None = 0,
        Units = 1,           // the data managers re-read their units, the statistics follow
        Redraw = 2,          // every graph and view redraws
        DockIcon = 4,        // the dock icon shows the new choice
        DockTimer = 8,       // the dock timer restarts with the new period
        RestartScript = 16   // the restart script is started or stopped
    };
    static int effectsOf(const QString &key);

private:
    void follow(const QString &key);
    void applyPending();

    FollowedParts parts;
    QTimer later;   // many keys written together: one redraw
    int pending = None;
};
