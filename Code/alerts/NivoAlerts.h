#pragma once
#include "AlertKind.h"
#include "AlertMail.h"
#include "OstrelRulesController.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class AlertChannels;
class AlertHost;
class clearSkyAlert;
class customAlert;
class iceAlert;
class rainAlert;
struct Reading;

// Every alert of the program: per place one alert of each kind in the list of kinds
// (NivoAlerts.cpp), and the rules they share. The fetch cycle hands it each stored reading.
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

    // A reading stored at its place, handed to the place's alerts in the order of the list:
    // ice (a measured temperature only), rain, clear sky, the rules.
    void checkReading(const Reading &reading);
    // The same for a reading of only a temperature (degrees C, measured or last known) and the
    // conditions text.
    void checkReading(int locationIndex, bool temperatureReceived, float temperature,
                      const QString &conditions);

    OstrelRulesController *getRulesController() { return &rules; }
    // The alert of a kind at a place (index 0-2), or null for another index (the kind's class
    // must be complete where this is used).
    template <class Kind> Kind *alertAt(int locationIndex) const
    {
        if (locationIndex < 0 || locationIndex > 2)
            return nullptr;
        for (const std::unique_ptr<AlertKind> &alert : alerts[size_t(locationIndex)]) {
            if (auto *kind = dynamic_cast<Kind *>(alert.get()))
                return kind;
        }
        return nullptr;
    }
    iceAlert *getIceAlert(int locationIndex) const;
    rainAlert *getRainAlert(int locationIndex) const;
    clearSkyAlert *getClearSkyAlert(int locationIndex) const;
    customAlert *getCustomAlert(int locationIndex) const;

private:
    AlertMail mail;
    OstrelRulesController rules;
    std::array<std::vector<std::unique_ptr<AlertKind>>, 3> alerts;
};
