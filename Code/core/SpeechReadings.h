#pragma once
#include "datastore/DataSelector.h"
#include "notify/SpeechHost.h"

#include <QPointer>
#include <functional>

class NivoDataManager;

// What the spoken reports read of the places, as the owner hands it in.
struct SpeechPlaces
{
    std::function<NivoDataManager *(int locationIndex)> store;   // null while not loaded
    std::function<bool(int locationIndex)> isInUse;
    std::function<QString(int locationIndex)> conditions;
    std::function<QString(DataSelector selector)> unitWords;   // in the units of location 1
};

// The locations as the spoken reports see them: settings and conditions and each data
// manager's values in the user's units. The speech service may outlive the owner: once the
// owner is gone every place reads as not in use.
class SpeechReadings final : public SpeechHost
{
public:
    SpeechReadings(SpeechPlaces places, const QObject *owner);

    bool isLocationInUse(int locationIndex) const override;
    QString conditionsText(int locationIndex) const override;
    std::optional<Values> values(int locationIndex, When when) const override;
    QString unitWords(int selector) const override;

private:
    SpeechPlaces places;
    QPointer<const QObject> owner;   // the functions are answered while it lives
};
