#pragma once

struct Reading;

// One kind of alert at one place (ice, rain, clear sky, the custom rules ...). NivoAlerts makes
// one of each kind in its list for every place and hands each of them every stored reading; the
// kind decides whether to tell the person and sends through the channels it was given.
class AlertKind
{
public:
    AlertKind() = default;
    AlertKind(const AlertKind &) = delete;
    AlertKind &operator=(const AlertKind &) = delete;
    virtual ~AlertKind() = default;

    // A reading stored at this kind's place.
    virtual void checkReading(const Reading &reading) = 0;
};
