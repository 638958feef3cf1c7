#pragma once
#include "PortMessage.h"

#include <QObject>

// A thread's receiving end for port messages: a message sent to it is delivered by queued
// invocation on the thread the port lives in, where messageReceived is emitted.
class MessagePort final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessagePort)
public:
    explicit MessagePort(QObject *parent = nullptr) : QObject(parent) {}

    // Queues the message and returns at once; false when there is no port to send to.
    static bool send(MessagePort *port, const PortMessage &message);

Q_SIGNALS:
    void messageReceived(const PortMessage &message);
};
