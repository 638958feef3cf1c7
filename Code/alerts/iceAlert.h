#pragma once
#include "AlertKind.h"

class AlertChannels;
class AlertHost;
class AlertMail;
struct AlertMessage;

// Tells the person in two stages that ice is coming at one place: a warning below 4 degrees C
// and an alert below 1 degree C. A stage is announced on the reading after the one that crossed
// its level, and only when that reading is still below it; it then stays quiet until the
// temperature has clearly risen again.
class iceAlert final : public AlertKind
{
public:
    static constexpr float warningLevel = 4.0f;
    static constexpr float alertLevel = 1.0f;
    static constexpr int quietCount = 8;

    iceAlert(int locationIndex, AlertChannels &channels, const AlertHost &host, AlertMail &mail);

    // Hears only a measured temperature, never a last known one.
    void checkReading(const Reading &reading) override;
    // A new temperature (degrees C) of this place.
    void check_temperature(float temperature);
    // Opens the chosen item when the setting asks for it.
    void launchItem();

    bool warningSent(int recipient) const
    {
        return recipient == 1 ? warning_sent_1 : warning_sent_2;
    }
    bool alertSent(int recipient) const { return recipient == 1 ? alert_sent_1 : alert_sent_2; }
    int noIceTimer() const { return no_ice_timer; }
    float oldTemperature() const { return old_temperature_in_C; }

private:
    // A pending stage for one recipient, at this reading's temperature.
    void deliverWarning(int recipient, float temperature);
    void deliverAlert(int recipient, float temperature);
    // What a stage sends: its texts, the place's temperature in the person's units.
    AlertMessage message(bool alert) const;

    AlertChannels &channels;
    const AlertHost &host;
    AlertMail &mail;
    int my_location = 0;
    bool warning_sent_1 = false;
    bool warning_sent_2 = false;
    bool alert_sent_1 = false;
    bool alert_sent_2 = false;
    bool sending_warning_to_1 = false;
    bool sending_warning_to_2 = false;
    bool sending_alert_to_1 = false;
    bool sending_alert_to_2 = false;
    // The chosen item is opened once per announced alert, however many recipients it has and
    // however often a failed mail is tried again.
    bool item_opened = false;
    int no_ice_timer = 0;
    float old_temperature_in_C = -1000.0f;
};
