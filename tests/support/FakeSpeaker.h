#pragma once
#include "platform/Speaker.h"

#include <QStringList>

// Records what would be spoken; `available` false plays a machine without a speech engine.
class FakeSpeaker final : public Speaker
{
public:
    FakeSpeaker(QStringList *spokenTexts, bool isAvailable = true);

    bool speak(const QString &text, QString *problem) override;

private:
    QStringList *spoken = nullptr;   // not owned
    bool available = true;
};
