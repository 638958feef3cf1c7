#include "NivoAlerts.h"
#include "clearSkyAlert.h"
#include "customAlert.h"
#include "iceAlert.h"
#include "rainAlert.h"

NivoAlerts::NivoAlerts(AlertChannels &channels, const AlertHost &host, const QString &rulesFile,
                       QObject *parent)
    : QObject(parent), mail(channels, host), rules(rulesFile)
{
    for (int index = 0; index < 3; ++index) {
        const size_t i = size_t(index);
        ice[i] = std::make_unique<iceAlert>(index, channels, host, mail);
        rain[i] = std::make_unique<rainAlert>(index, channels, host, mail);
        clearSky[i] = std::make_unique<clearSkyAlert>(index, channels, host, mail);
        custom[i] = std::make_unique<customAlert>(index, rules, channels, host, mail);
    }
    connect(&rules, &OstrelRulesController::numberOfRulesChanged, this, [this](int count) {
        for (const auto &alert : custom)
            alert->setNumberOfRules(count);
    });
}

NivoAlerts::~NivoAlerts() = default;

void NivoAlerts::init()
{
    rules.initRulesArray();
}

void NivoAlerts::checkReading(int locationIndex, bool temperatureReceived, float temperature,
                              const QString &conditions)
{
    if (locationIndex < 0 || locationIndex > 2)
        return;
    const size_t i = size_t(locationIndex);
    if (temperatureReceived)
        ice[i]->check_temperature(temperature);
    rain[i]->check_rain(conditions);
    clearSky[i]->check_clear_sky(conditions);
    custom[i]->checkRules(conditions);
}

iceAlert *NivoAlerts::getIceAlert(int locationIndex) const
{
    return locationIndex >= 0 && locationIndex < 3 ? ice[size_t(locationIndex)].get() : nullptr;
}

rainAlert *NivoAlerts::getRainAlert(int locationIndex) const
{
    return locationIndex >= 0 && locationIndex < 3 ? rain[size_t(locationIndex)].get() : nullptr;
}

clearSkyAlert *NivoAlerts::getClearSkyAlert(int locationIndex) const
{
    return locationIndex >= 0 && locationIndex < 3 ? clearSky[size_t(locationIndex)].get()
                                                   : nullptr;
}

customAlert *NivoAlerts::getCustomAlert(int locationIndex) const
{
    return locationIndex >= 0 && locationIndex < 3 ? custom[size_t(locationIndex)].get() : nullptr;
}
