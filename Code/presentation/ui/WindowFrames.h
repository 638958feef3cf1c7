#pragma once
#include <QRect>
#include <QString>
#include <optional>

// Each window's own last frame, kept under its name as readable "x y w h" text.
namespace WindowFrames {
std::optional<QRect> load(const QString &name);
void save(const QString &name, const QRect &frame);
// The frame moved (and shrunk when needed) so the window lies on a screen.
QRect onScreen(const QRect &frame);
}   // namespace WindowFrames
