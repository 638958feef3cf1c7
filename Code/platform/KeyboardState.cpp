/*
 * Queries the window system's present state, not the last event's; false without a
 * QGuiApplication.
 */
#include "KeyboardState.h"

#include <QGuiApplication>

bool KeyboardState::isShiftHeld()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}
