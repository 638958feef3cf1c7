#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

class QCheckBox;
class QComboBox;

// The units every value is shown, mailed, spoken and exported in.
class UnitsPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnitsPane)
public:
    explicit UnitsPane(const PreferencesContext &context);

    void load() override;

private:
    void handle_units();

    PaneBinder binder;
    QComboBox *temperatureUnitsMenu = nullptr;   // children
    QComboBox *dewpointUnitsMenu = nullptr;
    QCheckBox *lockTempDew = nullptr;
};
