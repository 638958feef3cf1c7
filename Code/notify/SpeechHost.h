#pragma once
#include <QString>
#include <optional>

// What the spoken reports need to know of a location, in the user's units; the application
// implements it.
class SpeechHost
{
    Q_DISABLE_COPY_MOVE(SpeechHost)
public:
    struct Values
    {
        float temperature = 0;
        float dewpoint = 0;
        float windspeed = 0;
        float pressure = 0;
    };
    enum class When
    {
        Now,              // the current values
        PreviousSample,   // the sample one slot before the newest
        HourAgo
    };

    SpeechHost() = default;
    virtual ~SpeechHost() = default;

    virtual bool isLocationInUse(int locationIndex) const = 0;
    virtual QString conditionsText(int locationIndex) const = 0;
    // Empty when the location has no data yet.
    virtual std::optional<Values> values(int locationIndex, When when) const = 0;
    // Unit words for a quantity: 1 temperature, 2 dew point, 4 pressure, 5 wind speed.
    virtual QString unitWords(int selector) const = 0;
};
