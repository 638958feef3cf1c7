/*
 * Turns each changed settings key into a set of effects and carries them out in two stages. Units,
 * the dock timer and the restart script are dealt with inside the change signal, while statistics,
 * dock icon and redraw gather in pending until a zero-interval timer fires, so a burst of writes
 * costs one pass.
 */
#include "SettingsFollower.h"
#include "datastore/NivoDataManager.h"
#include "reports/StatsManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/NivoToolManager.h"

namespace {
bool isOneOf(const QString &key, std::initializer_list<AnySettingKey> keys)
{
    for (const AnySettingKey &candidate : keys)
        if (key == candidate)
            return true;
    return false;
}

// Families count their members from 1, so the loop includes size() itself.
template <typename Family> bool inFamily(const QString &key, const Family &family)
{
    for (int number = 1; number <= family.size(); ++number)
        if (key == family.ofNumber(number))
            return true;
    return false;
}

bool isColour(const QString &key, const ColourKeys &colour)
{
    return isOneOf(key, {colour.red, colour.green, colour.blue});
}
}   // namespace

SettingsFollower::SettingsFollower(FollowedParts followed, SettingsStore *store, QObject *parent)
    : QObject(parent), parts(std::move(followed))
{
    // With an interval of 0 the timer fires once control is back in the event loop, after the
    // writes made in one go.
    later.setSingleShot(true);
    later.setInterval(0);
    connect(&later, &QTimer::timeout, this, &SettingsFollower::applyPending);
    connect(store, &SettingsStore::changed, this, &SettingsFollower::follow);
}

// The first matching group decides, so a key belonging to several effects has to return them all
// together. A key found in no group gives None and is ignored by follow().
int SettingsFollower::effectsOf(const QString &key)
{
    using namespace Keys;
    if (isOneOf(key,
                {temperatureUnitsMenu, dewpointUnitsMenu, pressureUnitsMenu, windspeedUnitsMenu,
                 winddirectionUnitsMenu, precipitationUnitsMenu, lockTempDew}))
        return Units | DockIcon | Redraw;
    if (key == dockUpdateTime)
        return DockTimer;
    if (key == kicker)
        return RestartScript;
    if (isOneOf(key, {dockShowTemperature, dockShowDewpoint, dockShowWindchill, dockShowPressure,
                      dockShowWindspeed, dockShowWinddirection, dockShowPrecipitation,
                      dockShowCurrent, dockShowTime, dockShowLocationMenu}) ||
        isColour(key, dockTextColour))
        return DockIcon;
    if (inFamily(key, Location) || inFamily(key, LocationInUse))
        return Redraw | DockIcon;
    for (int index = 0; index < 3; ++index)
        if (isColour(key, LocationColour.ofIndex(index)))
            return Redraw;
    if (isColour(key, backgroundColour) || isColour(key, missingDataColour) ||
        inFamily(key, showGraph) ||
        isOneOf(key, {backgroundAlpha, foregroundAlpha, graphLineWidth, missingDataStyle,
                      useGraphColorCB, filter1, floaterLocation}))
        return Redraw;
    return None;
}

void SettingsFollower::follow(const QString &key)
{
    const int effects = effectsOf(key);
    if (effects == None)
        return;
    // Units are re-read at once: a reader right after the write sees values in the new unit.
    if (effects & Units) {
        // Places not loaded yet have no manager and are passed over.
        for (int index = 0; index < 3; ++index)
            if (NivoDataManager *manager = parts.store(index))
                manager->set_units();
    }
    if (effects & DockTimer)
        parts.dockPeriod(SettingsStore::sharedInstance()->floatForKey(Keys::dockUpdateTime));
    if (effects & RestartScript) {
        if (NivoToolManager *tools = NivoToolManager::existingInstance()) {
            if (SettingsStore::sharedInstance()->boolForKey(Keys::kicker))
                tools->launchKicker();
            else
                tools->quitKicker();
        }
    }
    // The dock timer and script bits are left out because their work is done above. A unit key
    // followed by backgroundAlpha leaves 7 here: Units, Redraw and DockIcon, each applied once.
    pending |= effects & (Units | Redraw | DockIcon);
    if (pending != None)
        later.start();
}

void SettingsFollower::applyPending()
{
    // Cleared before the callbacks run, so that a setting changed by one of them is kept for a new
    // pass rather than wiped out afterwards.
    const int effects = pending;
    pending = None;
    // The statistics are worked out anew only when the first place is loaded, and before the
    // redraw.
    if ((effects & Units) && parts.store(0))
        parts.updateStats();
    if (effects & DockIcon)
        parts.updateDockIcon();
    if (effects & (Redraw | Units))
        parts.redraw();
}
