#pragma once
#include "ConditionsAlert.h"

// Tells the person when it starts to rain at one place, read from the conditions text.
class rainAlert final : public ConditionsAlert
{
public:
    rainAlert(int locationIndex, AlertChannels &channels, const AlertHost &host, AlertMail &mail);

    void checkReading(const Reading &reading) override;
    void check_rain(const QString &conditions);
    bool check_trigger(const QString &conditions) const override;

private:
    AlertMessage message() const override;
};
