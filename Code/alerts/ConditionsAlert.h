#pragma once
#include "AlertCommon.h"
#include "AlertKind.h"
#include "settings/SettingsKeys.h"

#include <QString>

class AlertChannels;
class AlertHost;
class AlertMail;
struct AlertMessage;

// What the rain and clear-sky alerts share: the place gate, the count of readings since the
// last match that keeps one spell of weather from raising a stream of alerts, and the three
// channels (text message, e-mail, the chosen item), each with its own on/off setting.
class ConditionsAlert : public AlertKind
{
public:
    ~ConditionsAlert() override = default;

    // The keyword test of the conditions text for the trigger menu setting.
    virtual bool check_trigger(const QString &conditions) const = 0;

    void sendSMS();
    void send_email();
    void run_script();

    int notInAlertCount() const { return not_in_alert_count; }

protected:
    ConditionsAlert(int locationIndex, const Keys::AlertKeys &settingsKeys, AlertChannels &channels,
                    const AlertHost &host, AlertMail &mail);

    bool isWatched() const;   // the place is in the alert's location set
    // One reading: a match fires when enough readings without one came before it.
    void countReading(bool matched);

    // What the alert sends: its texts and what goes into them at this moment.
    virtual AlertMessage message() const = 0;

    AlertChannels &channels;
    const AlertHost &host;
    AlertMail &mail;
    int my_location = 0;

private:
    Keys::AlertKeys keys;
    int not_in_alert_count =
        AlertCommon::hysteresisLimit + 1;   // the first match after start fires
};
