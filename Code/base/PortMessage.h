#pragma once
#include <QByteArray>
#include <QList>
#include <QPointer>

class MessagePort;

// A message between threads: an identifier, optional data components and the port that
// answers go to. Identifiers: 100 watchdog hello, 101 kick, 110 imagery hello, 111 download
// request, 112 image ready.
struct PortMessage
{
    int msgid = 0;
    QList<QByteArray> components;
    QPointer<MessagePort> replyPort;
};
