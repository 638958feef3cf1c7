/*
 * Builds the colour, line and missing-data groups and ties each control to its setting. The colour
 * buttons load and store themselves, while sliders, number, menu and check box go through the
 * binder, so load() has to refresh both kinds. All of them share one follow-up, live_colour(),
 * which keeps the missing-data colour button enabled only while its check box is ticked.
 */
#include "ColoursPane.h"
#include "ColourButton.h"
#include "PaneMenus.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// Gives a slider in whole percent, unbound; the caller passes it to the binder with its key.
QSlider *percentSlider(QWidget *parent, const QString &tip)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(0, 100);
    slider->setPageStep(10);
    slider->setToolTip(tip);
    return slider;
}
}   // namespace

ColoursPane::ColoursPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);
    // The members are read when the lambda runs, not here, so controls built before
    // useGraphColorCB and missingDataColour can already take it. It must not run until both are
    // set, because live_colour() uses them without a null check.
    const auto after = [this] { live_colour(); };

    auto *colours = new QGroupBox(tr("Colours"), this);
    auto *colourForm = new QFormLayout(colours);
    for (int i = 0; i < 3; ++i) {
        // Settings count places from 0, names and labels from 1: i = 0 gives "location1Colour" and
        // the label "Location &1 line:", where the digit is the shortcut key.
        auto *well = new ColourButton(Keys::LocationColour.ofIndex(i),
                                      QStringLiteral("location%1Colour").arg(i + 1),
                                      tr("Line colour of location %1").arg(i + 1), colours);
        well->setAfterStore(after);
        colourWells.append(well);
        colourForm->addRow(tr("Location &%1 line:").arg(i + 1), well);
    }
    auto *background = new ColourButton(Keys::backgroundColour, QStringLiteral("backgroundColour"),
                                        tr("Graph background colour"), colours);
    background->setAfterStore(after);
    colourWells.append(background);
    colourForm->addRow(tr("&Background:"), background);
    layout->addWidget(colours);

    auto *style = new QGroupBox(tr("Lines"), this);
    auto *styleForm = new QFormLayout(style);
    styleForm->addRow(
        tr("Bac&kground opacity:"),
        binder.slider(percentSlider(style, tr("How solid the graph background is, from see-through "
                                              "(left) to solid (right).")),
                      Keys::backgroundAlpha, 1.0, after));
    styleForm->addRow(
        tr("L&ine opacity:"),
        binder.slider(percentSlider(style, tr("How solid the graph lines are, from "
                                              "see-through (left) to solid (right).")),
                      Keys::foregroundAlpha, 1.0, after));
    auto *width = new QDoubleSpinBox(style);
    // Range and decimals are set before the box is bound, since a spin box clamps and rounds what
    // it is given: 7 becomes 6.0 and 1.26 becomes 1.3.
    width->setRange(0.5, 6.0);
    width->setSingleStep(0.1);
    width->setDecimals(1);
    width->setSuffix(tr(" pt"));
    width->setToolTip(tr("Width of the graph lines in points (0.5 to 6)."));
    styleForm->addRow(tr("Line &width:"), binder.number(width, Keys::graphLineWidth, after));
    layout->addWidget(style);

    auto *missing = new QGroupBox(tr("Missing data"), this);
    auto *missingForm = new QFormLayout(missing);
    auto *styleMenu = PaneMenus::menu(
        missing, {tr("Drawn like readings"), tr("Drawn dotted")},
        tr("How stretches without a good reading (filled in, or not received) are drawn."));
    styleMenu->setObjectName(QStringLiteral("missingDataStyleMenu"));
    missingForm->addRow(tr("&Stretches without readings:"),
                        binder.menu(styleMenu, Keys::missingDataStyle, after));
    useGraphColorCB = binder.check(new QCheckBox(tr("In a colour of their &own:"), missing),
                                   Keys::useGraphColorCB, after);
    useGraphColorCB->setToolTip(tr("Missing stretches are also drawn in the colour at the right."));
    // Kept out of colourWells, so load() has to refresh it by name.
    missingDataColour =
        new ColourButton(Keys::missingDataColour, QStringLiteral("missingDataColour"),
                         tr("Missing data colour"), missing);
    missingDataColour->setAfterStore(after);
    // The check box takes the label's place in the row, which puts the colour button beside it.
    missingForm->addRow(useGraphColorCB, missingDataColour);
    layout->addWidget(missing);
    layout->addStretch();
}

void ColoursPane::load()
{
    // The binder goes first: the enabled state set at the end is read from the check box, which
    // must show its stored value by then.
    binder.load();
    for (ColourButton *well : std::as_const(colourWells))
        well->load();
    missingDataColour->load();
    missingDataColour->setEnabled(useGraphColorCB->isChecked());
}

void ColoursPane::live_colour()
{
    // Disabling leaves the stored colour alone, so ticking the box again brings the same colour
    // back.
    missingDataColour->setEnabled(useGraphColorCB->isChecked());
}
