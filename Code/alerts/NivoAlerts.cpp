/*
 * Builds the alerts of the three places from one list of kinds and passes each reading to the
 * alerts of its own place, in list order. They share one AlertMail and one rules controller, both
 * owned here. Whenever the controller announces its number of rules, the custom alert of each
 * place is told. The constructor only wires this up; init() then loads the rules, and that load
 * sends the first count.
 */
#include "NivoAlerts.h"
#include "clearSkyAlert.h"
#include "customAlert.h"
#include "datastore/Reading.h"
#include "iceAlert.h"
#include "rainAlert.h"

#include <type_traits>

namespace {
// What an alert of any kind is made with.
struct AlertParts
{
    int locationIndex;
    AlertChannels &channels;
    const AlertHost &host;
    AlertMail &mail;
    const OstrelRulesController &rules;
};

template <class Kind> std::unique_ptr<AlertKind> make(const AlertParts &parts)
{
    // The constructor's signature picks the branch at compile time: a kind that takes the rules
    // gets them, the others are made without. A new kind must offer one of these two argument
    // lists in this order, or it does not compile.
    if constexpr (std::is_constructible_v<Kind, int, const OstrelRulesController &, AlertChannels &,
                                          const AlertHost &, AlertMail &>)
        return std::make_unique<Kind>(parts.locationIndex, parts.rules, parts.channels, parts.host,
                                      parts.mail);
    else
        return std::make_unique<Kind>(parts.locationIndex, parts.channels, parts.host, parts.mail);
}

// The kinds of alert, in the order they hear a reading. A new kind is one line here (and its
// keys in the settings table).
using MakeAlert = std::unique_ptr<AlertKind> (*)(const AlertParts &);
const MakeAlert alertKinds[] = {
    make<iceAlert>,
    make<rainAlert>,
    make<clearSkyAlert>,
    make<customAlert>,
};
}   // namespace

NivoAlerts::NivoAlerts(AlertChannels &channels, const AlertHost &host, const QString &rulesFile,
                       QObject *parent)
    : QObject(parent), mail(channels, host), rules(rulesFile)
{
    for (int index = 0; index < 3; ++index) {
        // The alerts get mail and rules by reference. Both members are declared before the alerts
        // array, so they exist before the first alert is made and are destroyed after the last
        // one.
        const AlertParts parts{index, channels, host, mail, rules};
        for (const auto makeKind : alertKinds)
            alerts[size_t(index)].push_back(makeKind(parts));
    }
    connect(&rules, &OstrelRulesController::numberOfRulesChanged, this, [this](int count) {
        // Used without a null check because alertKinds makes a customAlert for every place;
        // without that entry getCustomAlert would return null here.
        for (int index = 0; index < 3; ++index)
            getCustomAlert(index)->setNumberOfRules(count);
    });
}

NivoAlerts::~NivoAlerts() = default;

void NivoAlerts::init()
{
    rules.initRulesArray();
}

void NivoAlerts::checkReading(const Reading &reading)
{
    // The location becomes an array index below, so a reading from any other place is dropped
    // silently.
    if (reading.location < 0 || reading.location > 2)
        return;
    for (const std::unique_ptr<AlertKind> &alert : alerts[size_t(reading.location)])
        alert->checkReading(reading);
}

void NivoAlerts::checkReading(int locationIndex, bool temperatureReceived, float temperature,
                              const QString &conditions)
{
    Reading reading;
    reading.location = locationIndex;
    // A temperature that was not received is still passed on, marked as carried over, so that an
    // alert can tell it from a measured one.
    reading.temperature = {temperature, temperatureReceived ? Reading::Source::Checked
                                                            : Reading::Source::CarriedOver};
    reading.conditions = conditions;
    checkReading(reading);
}

iceAlert *NivoAlerts::getIceAlert(int locationIndex) const
{
    // The cast in alertAt needs the complete class, which is included here; callers of these
    // getters can do with the forward declaration.
    return alertAt<iceAlert>(locationIndex);
}

rainAlert *NivoAlerts::getRainAlert(int locationIndex) const
{
    return alertAt<rainAlert>(locationIndex);
}

clearSkyAlert *NivoAlerts::getClearSkyAlert(int locationIndex) const
{
    return alertAt<clearSkyAlert>(locationIndex);
}

customAlert *NivoAlerts::getCustomAlert(int locationIndex) const
{
    return alertAt<customAlert>(locationIndex);
}
