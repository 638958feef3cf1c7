#include "ControllerStartUp.h"
#include "core/NivoController.h"

#include <QDeadlineTimer>
#include <QTest>

bool runStartUp(NivoController *controller, int timeoutMs)
{
    bool failed = false;
    const QMetaObject::Connection onFailure = QObject::connect(
        controller, &NivoController::startupFailed, controller, [&failed] { failed = true; });
    controller->awakeFromNib();
    const QDeadlineTimer deadline(timeoutMs);
    while (!controller->areWeBooted() && !failed && !controller->shuttingDown() &&
           !deadline.hasExpired())
        QTest::qWait(10);
    QObject::disconnect(onFailure);
    return controller->areWeBooted();
}
