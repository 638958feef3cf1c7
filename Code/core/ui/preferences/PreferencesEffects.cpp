/*
 * Passes a changed setting on to the parts of the running program that depend on it, as plain
 * functions without state of their own.
 */
#include "PreferencesEffects.h"
#include "base/TimeBaseManager.h"
#include "core/NivoController.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"

namespace PreferencesEffects {

void unitsChanged(NivoController *controller)
{
    // Comes before the null check, so it also runs without a controller.
    SettingsStore::sharedInstance()->synchronize();
    if (!controller)
        return;
    // The managers take the new units first, so that the statistics and the redraw that follow use
    // them.
    for (int location = 0; location < 3; ++location) {
        if (NivoDataManager *manager = controller->get_Nivodatamanager(location))
            manager->set_units();
    }
    controller->updateStats();
    controller->force_redraw();
}

void redrawAll(NivoController *controller)
{
    if (controller)
        controller->force_redraw();
}

void dockTimerChanged()
{
    TimeBaseManager::sharedInstance()->update_dock_update_timer();
}

void kickerChanged(bool on)
{
    // Asks only for an instance that already exists; without one there is nothing to start or
    // stop.
    NivoToolManager *tools = NivoToolManager::existingInstance();
    if (!tools)
        return;
    if (on)
        tools->launchKicker();
    else
        tools->quitKicker();
}
}   // namespace PreferencesEffects
