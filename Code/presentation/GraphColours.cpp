/*
 * Picks the drawing colours: a stored colour setting wins, otherwise the desktop palette or the
 * setting's default answers. Channels are read from the shared settings store on each call and
 * nothing is kept here, so a changed setting shows at the next call. Alpha is applied last, on top
 * of whichever colour was picked.
 */
#include "GraphColours.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace GraphColours {

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

float channel(FloatKey key)
{
    // A stored 1.7 is read as 1.0, so the colour and alpha calls get values from 0 to 1.
    return std::clamp(settings()->floatForKey(key), 0.0f, 1.0f);
}

QColor fromSettings(ColourKeys keys)
{
    return QColor::fromRgbF(channel(keys.red), channel(keys.green), channel(keys.blue));
}

// The desktop's colour for views (a list's or a text field's), where there is a desktop.
std::optional<QColor> desktopBase()
{
    // Without a GUI application there is no palette to ask, and background() falls back to the
    // setting.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Base);
}
}   // namespace

std::optional<QColor> chosen(ColourKeys keys)
{
    SettingsStore *store = settings();
    // One written channel is enough; fromSettings() then reads all three through the store.
    if (!store->storedValue(keys.red).isValid() && !store->storedValue(keys.green).isValid() &&
        !store->storedValue(keys.blue).isValid())
        return std::nullopt;
    return fromSettings(keys);
}

std::optional<QColor> chosenBackground()
{
    return chosen(Keys::backgroundColour);
}

QColor background(bool onPaper)
{
    QColor colour = chosenBackground().value_or(
        onPaper ? fromSettings(Keys::backgroundColour)
                : desktopBase().value_or(fromSettings(Keys::backgroundColour)));
    colour.setAlphaF(channel(Keys::backgroundAlpha));
    return colour;
}

QColor locationColour(int location, const QColor &background)
{
    const ColourKeys keys = Keys::LocationColour.ofIndex(location);
    const std::optional<QColor> set = chosen(keys);
    QColor colour = set.value_or(fromSettings(keys));
    if (!set && background.lightnessF() < 0.5f && colour.lightnessF() < 0.6f) {
        // The standard colours are dark enough for white; on a dark one they need light.
        float hue = 0, saturation = 0, lightness = 0;
        colour.getHslF(&hue, &saturation, &lightness);
        // Qt gives a grey the hue -1, which becomes 0 here. A lightness of 0.3 turns into 0.65
        // with the saturation kept.
        colour = QColor::fromHslF(std::max(hue, 0.0f), saturation, 0.65f);
    }
    colour.setAlphaF(channel(Keys::foregroundAlpha));
    return colour;
}

}   // namespace GraphColours
