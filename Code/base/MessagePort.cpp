/*
 * Posts a copy of the message, so the sender's own may go.
 */
#include "MessagePort.h"

bool MessagePort::send(MessagePort *port, const PortMessage &message)
{
    if (!port)
        return false;
    return QMetaObject::invokeMethod(
        port, [port, message] { Q_EMIT port->messageReceived(message); }, Qt::QueuedConnection);
}
