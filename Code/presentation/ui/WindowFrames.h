#pragma once
#include <QMargins>
#include <QRect>
#include <QString>
#include <optional>

// Each window's own last frame, kept under its name as readable "x y w h" text.
namespace WindowFrames {
std::optional<QRect> load(const QString &name);
void save(const QString &name, const QRect &frame);
// What a window manager adds around a window's frame, the title bar above: kept on the screen
// too, so a window can always be moved by its title bar.
inline constexpr QMargins decoration{4, 30, 4, 4};
// The frame moved (and shrunk when needed) so the window and its title bar lie on a screen
// that exists now: the one under most of it, else the primary screen.
QRect onScreen(const QRect &frame);
}   // namespace WindowFrames
