/*
 * Reports power monitoring as available or not, as told, giving a reason only on refusal.
 */
#include "FakePowerMonitor.h"

FakePowerMonitor::FakePowerMonitor(bool isAvailable) : available(isAvailable) {}

bool FakePowerMonitor::start(QString *reason)
{
    if (!available)
        *reason = QStringLiteral("no system bus");
    return available;
}
