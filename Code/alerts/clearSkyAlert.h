#pragma once
#include "ConditionsAlert.h"

// Tells the person when the sky is clear at one place, read from the conditions text, within a
// chosen part of the day.
class clearSkyAlert final : public ConditionsAlert
{
public:
    clearSkyAlert(int locationIndex, AlertChannels &channels, const AlertHost &host,
                  AlertMail &mail);

    void checkReading(const Reading &reading) override;
    void check_clear_sky(const QString &conditions);
    bool check_trigger(const QString &conditions) const override;
    // Time menu 0 day (6 to 18 o'clock), 1 night, 2 any hour, anything else never.
    static bool isInTimeWindow(qint64 timeMenu, int hour);

private:
    AlertMessage message() const override;
};
