#pragma once
#include "AlertMail.h"
#include "OstrelRulesController.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

class AlertChannels;
class AlertHost;
class clearSkyAlert;
class customAlert;
class iceAlert;
class rainAlert;

// Every alert of the program: per place an ice, a rain, a clear-sky and a custom-rule alert, and
// the rules they share. The fetch cycle hands it each stored reading.
class NivoAlerts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoAlerts)
public:
    NivoAlerts(AlertChannels &channels, const AlertHost &host,
               const QString &rulesFile = OstrelRulesController::defaultRulesFilePath(),
               QObject *parent = nullptr);
    ~NivoAlerts() override;

    // Reads the rules file.
    void init();

    // A reading stored at a place, in the order the alerts look at it: ice (only when the
    // temperature, in degrees C, was received), rain, clear sky, the rules.
    void checkReading(int locationIndex, bool temperatureReceived, float temperature,
                      const QString &conditions);

    OstrelRulesController *getRulesController() { return &rules; }
    // The alerts of a place (index 0-2), or null for another index.
    iceAlert *getIceAlert(int locationIndex) const;
    rainAlert *getRainAlert(int locationIndex) const;
    clearSkyAlert *getClearSkyAlert(int locationIndex) const;
    customAlert *getCustomAlert(int locationIndex) const;

private:
    AlertMail mail;
    OstrelRulesController rules;
    std::array<std::unique_ptr<iceAlert>, 3> ice;
    std::array<std::unique_ptr<rainAlert>, 3> rain;
    std::array<std::unique_ptr<clearSkyAlert>, 3> clearSky;
    std::array<std::unique_ptr<customAlert>, 3> custom;
};
