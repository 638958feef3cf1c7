#pragma once
#include "settings/SettingKey.h"

#include <QColor>
#include <optional>

// The colours the graphs, their web pictures and the log window are drawn in: the colour
// settings where the person chose them, else the desktop's palette, so a dark theme gets dark
// graphs. Paper stays white unless the person chose otherwise.
namespace GraphColours {

// A colour the person set (any of its channels written), or none while the defaults answer.
std::optional<QColor> chosen(ColourKeys keys);
std::optional<QColor> chosenBackground();
// The graphs' background, with the background alpha setting.
QColor background(bool onPaper);
// A place's line: the chosen colour, else its default, made lighter on a dark background.
QColor locationColour(int location, const QColor &background);

}   // namespace GraphColours
