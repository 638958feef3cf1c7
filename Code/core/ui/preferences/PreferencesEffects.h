#pragma once

class NivoController;

// What the rest of the program does when a pane changes a setting it depends on. The
// controller may be null (a window made without the program): then only the settings change.
namespace PreferencesEffects {
// The data managers re-read their units; the statistics and every view follow.
void unitsChanged(NivoController *controller);
// Every view draws itself again (colours, line style, places shown).
void redrawAll(NivoController *controller);
// The dock icon's rotation restarts with the new period.
void dockTimerChanged();
// The restart script runs while the watchdog may restart the program.
void kickerChanged(bool on);
}   // namespace PreferencesEffects
