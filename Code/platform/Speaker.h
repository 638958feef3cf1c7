#pragma once
#include <QString>

// Text-to-speech: starts speaking a text in the default voice and returns at once.
class Speaker
{
    Q_DISABLE_COPY_MOVE(Speaker)
public:
    Speaker() = default;
    virtual ~Speaker() = default;

    // False, with the reason, when nothing can be spoken on this machine.
    virtual bool speak(const QString &text, QString *problem) = 0;
};
