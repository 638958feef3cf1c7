/*
 * Keeps window frames as text in the shared settings, one entry per window name, and fits a frame
 * to the screens present now. load() and save() both build their key with keyOf() and so meet at
 * the same entry. onScreen() leaves the settings alone.
 */
#include "WindowFrames.h"

#include "presentation/WindowPositions.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QScreen>

namespace WindowFrames {

namespace {
SettingEntry keyOf(const QString &name)
{
    return {Keys::windowFrames, name};
}
}   // namespace

std::optional<QRect> load(const QString &name)
{
    return WindowPositions::parseFrame(SettingsStore::sharedInstance()->stringForKey(keyOf(name)));
}

void save(const QString &name, const QRect &frame)
{
    SettingsStore::sharedInstance()->setObject(WindowPositions::frameString(frame), keyOf(name));
}

QRect onScreen(const QRect &frame)
{
    const QScreen *screen = nullptr;
    qint64 largest = 0;
    for (const QScreen *candidate : QGuiApplication::screens()) {
        const QRect common = candidate->geometry().intersected(frame);
        const qint64 shared = qint64(common.width()) * common.height();
        if (!common.isEmpty() && shared > largest) {
            largest = shared;
            screen = candidate;
        }
    }
    // A frame that touches no screen, such as one from a monitor since unplugged, goes to the
    // primary screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return frame;
    // An available area of 1920 by 1040 at 0,0 becomes 1912 by 1006 at 4,30; a frame 400 wide at x
    // 1800 then moves to x 1516. Shrinking first guarantees that the moves below can satisfy both
    // opposite edges.
    const QRect area = screen->availableGeometry().marginsRemoved(decoration);
    QRect placed = frame;
    placed.setWidth(std::min(frame.width(), area.width()));
    placed.setHeight(std::min(frame.height(), area.height()));
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed;
}

}   // namespace WindowFrames
