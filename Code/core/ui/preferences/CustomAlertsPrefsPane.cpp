/*
 * Hosts the custom alert rule editor inside the preferences, or a one-line notice when there is no
 * controller or it has no alerts. servicesOf() packs units, unit differences and test messages
 * into callbacks, so the editor gets these without being handed the controller.
 */
#include "CustomAlertsPrefsPane.h"
#include "alerts/NivoAlerts.h"
#include "alerts/customAlert.h"
#include "alerts/ui/CustomAlertsPane.h"
#include "core/NivoController.h"

#include <QLabel>
#include <QVBoxLayout>

CustomAlertsPrefsPane::CustomAlertsPrefsPane(const PreferencesContext &paneContext)
    : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    NivoAlerts *alerts = context.controller ? context.controller->alerts() : nullptr;
    // rulesPane stays null on this path, so load() and callers of rules() have to check it.
    if (!alerts) {
        layout->addWidget(new QLabel(tr("The rules are edited while Nivostat runs."), this));
        return;
    }
    rulesPane =
        new CustomAlertsPane(*alerts->getRulesController(), servicesOf(context.controller), this);
    layout->addWidget(rulesPane);
}

void CustomAlertsPrefsPane::load()
{
    if (rulesPane)
        rulesPane->kickBrowser();
}

RuleWindowServices CustomAlertsPrefsPane::servicesOf(const NivoController *controller)
{
    RuleWindowServices services;
    // The callbacks hold the bare controller pointer without owning it, so a controller that is
    // given must outlive them. With a null one the unit texts are empty and no test message goes
    // out.
    services.unitsString = [controller](DataSelector selector) {
        return controller ? controller->getUnitsString(selector) : QString();
    };
    services.unitsDeltaString = [controller](DataSelector selector) {
        return controller ? controller->getUnitsDeltaString(selector) : QString();
    };
    // As the first place would send them, whatever the rule's places and check boxes.
    services.sendTestMessages = [controller](const QVariantMap &rule, const CurrentData &data) {
        NivoAlerts *alerts = controller ? controller->alerts() : nullptr;
        customAlert *first = alerts ? alerts->getCustomAlert(0) : nullptr;
        if (!first)
            return;
        first->emailAlert(rule, data, true);
        first->smsAlert(rule, data, true);
    };
    return services;
}
