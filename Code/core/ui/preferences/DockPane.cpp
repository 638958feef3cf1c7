/*
 * Builds the settings of the dock icon and of the floating window. The check boxes choose the
 * values in the rotation, and below them come the icon's place, the time for each value, the text
 * colour and the window's place. Apart from the colour button, which handles its own setting, the
 * controls go through the binder; load() renames the places in both menus before it refreshes the
 * values.
 */
#include "DockPane.h"
#include "ColourButton.h"
#include "PaneMenus.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

DockPane::DockPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);

    auto *rotation = new QGroupBox(tr("The dock icon shows in turn"), this);
    auto *grid = new QGridLayout(rotation);
    // QT_TR_NOOP only marks a text for translation; tr(each.text) in the loop looks it up at run
    // time. The order here is the order in the grid.
    const struct
    {
        const char *key;
        const char *text;
    } shown[] = {
        {"dockShowTemperature", QT_TR_NOOP("&Temperature")},
        {"dockShowDewpoint", QT_TR_NOOP("&Dew point")},
        {"dockShowWindchill", QT_TR_NOOP("Wind&chill")},
        {"dockShowPressure", QT_TR_NOOP("&Pressure")},
        {"dockShowWindspeed", QT_TR_NOOP("Wind &speed")},
        {"dockShowWinddirection", QT_TR_NOOP("Wind di&rection")},
        {"dockShowPrecipitation", QT_TR_NOOP("Pr&ecipitation")},
        {"dockShowCurrent", QT_TR_NOOP("C&onditions")},
        {"dockShowTime", QT_TR_NOOP("Time of the &last update")},
    };
    int n = 0;
    for (const auto &each : shown) {
        auto *box = binder.check(new QCheckBox(tr(each.text), rotation), QLatin1String(each.key));
        box->setToolTip(tr("Includes this value in the dock icon's rotation."));
        // Three boxes to a row: n = 4 lands in row 1, column 1, and the nine entries fill a 3 by 3
        // grid.
        grid->addWidget(box, n / 3, n % 3);
        ++n;
    }
    layout->addWidget(rotation);

    auto *form = new QFormLayout;
    dockShowLocationMenu = binder.menu(
        PaneMenus::places(this, tr("The place the dock icon shows.")), Keys::dockShowLocationMenu);
    form->addRow(tr("Dock icon &place:"), dockShowLocationMenu);

    auto *period = new QDoubleSpinBox(this);
    period->setObjectName(QStringLiteral("dockUpdateTimeField"));
    period->setRange(1, 60);
    period->setDecimals(1);
    // The arrows move by whole seconds, while the one decimal still allows 2.5 to be typed.
    period->setSingleStep(1);
    period->setSuffix(tr(" s"));
    period->setToolTip(tr("Seconds each value stays in the dock icon before the next one (1 to "
                          "60 seconds)."));
    binder.number(period, Keys::dockUpdateTime);
    form->addRow(tr("&Each value for:"), period);

    // Not known to the binder, so load() refreshes it separately.
    dockTextColour = new ColourButton(Keys::dockTextColour, QStringLiteral("dockTextColour"),
                                      tr("Dock text colour"), this);
    form->addRow(tr("Dock te&xt colour:"), dockTextColour);

    // The three empty entries are filled with place names by renamePlaces(); the 1 passed to it is
    // the index of the first of them, which leaves "No place" at index 0 as it is.
    floatingGraphicMenu = PaneMenus::menu(this, {tr("No place"), QString(), QString(), QString()},
                                          tr("The place whose conditions the floating window "
                                             "shows; \"No place\" shows a blank picture."));
    PaneMenus::renamePlaces(floatingGraphicMenu, 1);
    binder.menu(floatingGraphicMenu, Keys::floaterLocation);
    form->addRow(tr("&Floating window shows:"), floatingGraphicMenu);
    layout->addLayout(form);
    layout->addStretch();
}

void DockPane::load()
{
    // The names are set on each load and not just at construction, so the menus can follow places
    // renamed in the meantime.
    PaneMenus::renamePlaces(dockShowLocationMenu);
    PaneMenus::renamePlaces(floatingGraphicMenu, 1);
    binder.load();
    dockTextColour->load();
}
