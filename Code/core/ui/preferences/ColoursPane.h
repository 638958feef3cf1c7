#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

#include <QList>

class ColourButton;
class QCheckBox;

// The graphs' colours, opacities, line width and how missing data is drawn; each change is
// drawn at once.
class ColoursPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColoursPane)
public:
    explicit ColoursPane(const PreferencesContext &context);

    void load() override;

private:
    void live_colour();

    PaneBinder binder;
    QList<ColourButton *> colourWells;   // children
    ColourButton *missingDataColour = nullptr;
    QCheckBox *useGraphColorCB = nullptr;
};
