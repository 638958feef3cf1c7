#pragma once
#include "PreferencesPane.h"
#include "alerts/ui/RuleWindowServices.h"

class CustomAlertsPane;

// The preferences' Custom alerts pane: the rule list with its editor and tester.
class CustomAlertsPrefsPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomAlertsPrefsPane)
public:
    explicit CustomAlertsPrefsPane(const PreferencesContext &context);

    void load() override;
    // Null in a window made without a running program.
    CustomAlertsPane *rules() const { return rulesPane; }
    // What the rule editor and tester need of the running program.
    static RuleWindowServices servicesOf(const NivoController *controller);

private:
    CustomAlertsPane *rulesPane = nullptr;   // child
};
