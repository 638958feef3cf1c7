#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

// How the program looks after itself: the restart on a hang, the update check, the listing
// service's address, and the spike filter of the readings.
class AdvancedPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdvancedPane)
public:
    explicit AdvancedPane(const PreferencesContext &context);

    void load() override { binder.load(); }

private:
    QWidget *spikeFilterBox();

    PaneBinder binder;
};
