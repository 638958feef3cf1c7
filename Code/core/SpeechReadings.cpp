/*
 * Gives the spoken reports their values by calling the functions the owner handed in, after
 * checking that the owner still lives. Without an owner, a loaded place or a reading behind the
 * asked time, the answer is empty rather than a number nobody measured.
 */
#include "SpeechReadings.h"
#include "datastore/NivoDataManager.h"
#include "datastore/ReadingHistory.h"

SpeechReadings::SpeechReadings(SpeechPlaces ways, const QObject *placesOwner)
    : places(std::move(ways)), owner(placesOwner)
{}

bool SpeechReadings::isLocationInUse(int locationIndex) const
{
    // The QPointer turns null when the owner is destroyed, and the function is then not called.
    return owner && places.isInUse(locationIndex);
}

QString SpeechReadings::conditionsText(int locationIndex) const
{
    return owner ? places.conditions(locationIndex) : QString();
}

std::optional<SpeechHost::Values> SpeechReadings::values(int locationIndex, When when) const
{
    NivoDataManager *data = owner ? places.store(locationIndex) : nullptr;
    if (!data)
        return std::nullopt;
    // Before the place's first reading, and where no reading stands behind a past slot, there
    // is nothing measured to say.
    const int firstReading = ReadingHistory::firstReadingIndex(data->sampleCache());
    if (firstReading < 0)
        return std::nullopt;
    // Indexes count slots back from the newest, which is 0.
    const auto measured = [&](int index) {
        return ReadingHistory::isKnown(data->isEntryValid(index), index, firstReading);
    };
    // An hour is four quarter-hour slots, hence index 4. Now needs no such check beyond there
    // being a first reading.
    if ((when == When::PreviousSample && !measured(1)) || (when == When::HourAgo && !measured(4)))
        return std::nullopt;
    switch (when) {
    case When::Now:
        return Values{data->current(SelectorTemperature), data->current(SelectorDewpoint),
                      data->current(SelectorWindspeed), data->current(SelectorPressure)};
    case When::PreviousSample:
        return Values{data->value(SelectorTemperature, 1), data->value(SelectorDewpoint, 1),
                      data->value(SelectorWindspeed, 1), data->value(SelectorPressure, 1)};
    case When::HourAgo:
        return Values{data->valueHourAgo(SelectorTemperature), data->valueHourAgo(SelectorDewpoint),
                      data->valueHourAgo(SelectorWindspeed), data->valueHourAgo(SelectorPressure)};
    }
    return std::nullopt;
}

QString SpeechReadings::unitWords(int selector) const
{
    return owner ? places.unitWords(DataSelector(selector)) : QString();
}
