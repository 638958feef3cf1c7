#pragma once
#include "DataSelector.h"

#include <QString>
#include <array>
#include <utility>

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
        // When a measured value was taken (seconds since 2001); 0 when not known.
        double at = 0;

        // Delivered by the decoder (checked or not), as opposed to filled in.
        bool measured() const { return source == Source::Received || source == Source::Checked; }
        bool known() const { return source != Source::Missing; }
    };

    // The quantities a stored sample was measured in, as its month file keeps them under
    // receivedKey. A real sample without the key (every file written before it existed, and
    // every reading measured in all of them) was measured in all six.
    enum MeasuredBit : unsigned
    {
        TemperatureBit = 1,
        DewpointBit = 2,
        PressureBit = 4,
        WindspeedBit = 8,
        WinddirectionBit = 16,
        PrecipitationBit = 32,
        AllMeasured = 63,
    };
    static constexpr const char *receivedKey = "received_quantities";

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

    // Any of temperature, dew point and pressure measured: the slot holds a real reading.
    bool isReal() const
    {
        return temperature.measured() || dewpoint.measured() || pressure.measured();
    }

    unsigned measuredBits() const
    {
        unsigned bits = 0;
        for (const Measured &kind : measuredKinds())
            if ((this->*kind.quantity).measured())
                bits |= kind.bit;
        return bits;
    }

    // The six quantities a decoder delivers, with their bit and selector.
    struct Measured
    {
        Quantity Reading::*quantity;
        MeasuredBit bit;
        DataSelector selector;
    };
    static const std::array<Measured, 6> &measuredKinds()
    {
        static const std::array<Measured, 6> kinds = {{
            {&Reading::temperature, TemperatureBit, SelectorTemperature},
            {&Reading::dewpoint, DewpointBit, SelectorDewpoint},
            {&Reading::pressure, PressureBit, SelectorPressure},
            {&Reading::windspeed, WindspeedBit, SelectorWindspeed},
            {&Reading::winddirection, WinddirectionBit, SelectorWinddirection},
            {&Reading::precipitation, PrecipitationBit, SelectorPrecipitation},
        }};
        return kinds;
    }

    Quantity *quantity(DataSelector selector)
    {
        return const_cast<Quantity *>(std::as_const(*this).quantity(selector));
    }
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
