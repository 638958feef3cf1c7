#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

class ColourButton;
class QComboBox;

// What the dock (tray) icon shows in turn and how fast, and the floating window's place.
class DockPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DockPane)
public:
    explicit DockPane(const PreferencesContext &context);

    void load() override;

private:
    PaneBinder binder;
    QComboBox *dockShowLocationMenu = nullptr;   // children
    QComboBox *floatingGraphicMenu = nullptr;
    ColourButton *dockTextColour = nullptr;
};
