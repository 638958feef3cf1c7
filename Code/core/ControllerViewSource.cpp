/*
 * Answers the weather views' questions by passing each one on to the controller, so nothing is
 * cached and every call shows its present state. The controller pointer is used unchecked: it must
 * not be null and must outlive this object.
 */
#include "ControllerViewSource.h"
#include "NivoController.h"

NivoDataManager *ControllerViewSource::dataManager(int locationIndex) const
{
    return controller->get_Nivodatamanager(locationIndex);
}

bool ControllerViewSource::isLocationInUse(int locationIndex) const
{
    return controller->isLocationInUse(locationIndex);
}

QString ControllerViewSource::locationName(int locationIndex) const
{
    return controller->getLocationString(locationIndex);
}

QString ControllerViewSource::currentConditions(int locationIndex) const
{
    return controller->get_current_str(locationIndex);
}

QString ControllerViewSource::unitsString(DataSelector selector) const
{
    return controller->getUnitsString(selector);
}

bool ControllerViewSource::isBooted() const
{
    return controller->areWeBooted();
}

bool ControllerViewSource::isShuttingDown() const
{
    return controller->shuttingDown();
}
