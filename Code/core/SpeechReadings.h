#pragma once
#include "notify/SpeechHost.h"

#include <QPointer>

class NivoController;

// The locations as the spoken reports see them: the controller's settings and conditions and
// each data manager's values in the user's units.
class SpeechReadings final : public SpeechHost
{
public:
    explicit SpeechReadings(NivoController *controller);

    bool isLocationInUse(int locationIndex) const override;
    QString conditionsText(int locationIndex) const override;
    std::optional<Values> values(int locationIndex, When when) const override;
    QString unitWords(int selector) const override;

private:
    QPointer<NivoController> controller;   // not owned
};
