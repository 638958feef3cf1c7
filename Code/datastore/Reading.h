#pragma once
#include "DataSelector.h"

#include <QString>

// One observation of a place on its way from the decoder to the store, the records, the alerts,
// speech and the web pages: each quantity's metric value and where it came from.
struct Reading
{
    enum class Source : unsigned char
    {
        Missing,       // not delivered, or refused by the plausible-range checks
        Received,      // as the decoder delivered it, not yet checked
        Checked,       // delivered and inside its plausible range
        CarriedOver,   // the place's last known value, standing in for a missing one
        Computed,      // worked out from other quantities (windchill, relative humidity)
    };

    struct Quantity
    {
        float value = 0;
        Source source = Source::Missing;

        // Delivered by the decoder (checked or not), as opposed to filled in.
        bool measured() const { return source == Source::Received || source == Source::Checked; }
        bool known() const { return source != Source::Missing; }
    };

    int location = 0;   // location index 0-2
    Quantity temperature;
    Quantity dewpoint;
    Quantity windchill;
    Quantity rh;
    Quantity pressure;
    Quantity windspeed;
    Quantity winddirection;
    Quantity precipitation;
    QString conditions;

    // The quantity a selector names; cumulative precipitation and unknown selectors have none.
    const Quantity *quantity(DataSelector selector) const
    {
        switch (selector) {
        case SelectorTemperature:
            return &temperature;
        case SelectorDewpoint:
            return &dewpoint;
        case SelectorWindchill:
            return &windchill;
        case SelectorPressure:
            return &pressure;
        case SelectorWindspeed:
            return &windspeed;
        case SelectorWinddirection:
            return &winddirection;
        case SelectorPrecipitation:
            return &precipitation;
        case SelectorRH:
            return &rh;
        default:
            return nullptr;
        }
    }
};
