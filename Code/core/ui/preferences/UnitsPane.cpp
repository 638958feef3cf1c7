/*
 * Builds the menus for the units and keeps the dew point's unit tied to the temperature's while
 * the lock is on. The binder links each control to its setting, and handle_units is passed along
 * with each as the step to follow a change. The lock's rule is applied in two places: load() only
 * shows it, while handle_units also stores the dew point's unit.
 */
#include "UnitsPane.h"
#include "PaneForm.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>

namespace {
// The order of the entries matters: handle_units stores a menu's position as a number, so moving
// an entry would change the meaning of a stored value.
QComboBox *menuOf(QWidget *parent, const QStringList &entries, const QString &tip)
{
    auto *menu = new QComboBox(parent);
    menu->addItems(entries);
    menu->setToolTip(tip);
    return menu;
}
}   // namespace

UnitsPane::UnitsPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *form = topForm(this);
    const auto after = [this] { handle_units(); };

    temperatureUnitsMenu =
        binder.menu(menuOf(this, {tr("°C"), tr("°F")},
                           tr("The unit temperatures are shown, mailed and spoken in.")),
                    Keys::temperatureUnitsMenu, after);
    form->addRow(tr("&Temperature:"), temperatureUnitsMenu);

    // Needs the same entries in the same order as the temperature menu, because the lock copies
    // the index from one to the other.
    dewpointUnitsMenu = binder.menu(
        menuOf(this, {tr("°C"), tr("°F")},
               tr("The unit of the dew point. Follows the temperature while the box below is on.")),
        Keys::dewpointUnitsMenu, after);
    form->addRow(tr("&Dew point:"), dewpointUnitsMenu);

    lockTempDew = binder.check(new QCheckBox(tr("Dew point &follows the temperature"), this),
                               Keys::lockTempDew, after);
    lockTempDew->setToolTip(tr("The dew point takes the temperature's unit, and the two graphs "
                               "share one vertical range."));
    form->addRow(QString(), lockTempDew);

    // This menu and the ones below are not kept as members, since no other method reads them; the
    // pane owns them as children.
    form->addRow(tr("&Pressure:"), binder.menu(menuOf(this, {tr("mBar"), tr("in Hg"), tr("hPa")},
                                                      tr("The unit of air pressure.")),
                                               Keys::pressureUnitsMenu, after));
    form->addRow(tr("&Wind speed:"),
                 binder.menu(menuOf(this, {tr("km/h"), tr("MPH"), tr("Knots"), tr("m/s")},
                                    tr("The unit of wind speed.")),
                             Keys::windspeedUnitsMenu, after));
    form->addRow(tr("Wind di&rection:"),
                 binder.menu(menuOf(this,
                                    {tr("Degrees"), tr("Compass, 32 points (NNE)"),
                                     tr("Compass, 4 points (N)")},
                                    tr("How the wind's direction is written.")),
                             Keys::winddirectionUnitsMenu, after));
    form->addRow(tr("Pre&cipitation:"),
                 binder.menu(menuOf(this, {tr("mm"), tr("in")}, tr("The unit of rain and snow.")),
                             Keys::precipitationUnitsMenu, after));
}

void UnitsPane::load()
{
    // Must come first: the lines below read the lock and the temperature that it fills in.
    binder.load();
    // The lock's rule, without telling the program of a change it did not make.
    dewpointUnitsMenu->setEnabled(!lockTempDew->isChecked());
    if (lockTempDew->isChecked()) {
        const QSignalBlocker quiet(dewpointUnitsMenu);
        dewpointUnitsMenu->setCurrentIndex(temperatureUnitsMenu->currentIndex());
    }
}

// With the lock on and the temperature at °F (index 1), the dew point's menu is set to 1 and 1 is
// stored for it. With the lock off, the dew point keeps the unit it had and its menu can be used
// again.
void UnitsPane::handle_units()
{
    const bool locked = lockTempDew->isChecked();
    if (locked) {
        const QSignalBlocker quiet(dewpointUnitsMenu);
        dewpointUnitsMenu->setCurrentIndex(temperatureUnitsMenu->currentIndex());
        // The blocked menu emits no change, so nothing connected to it can store the new index; it
        // has to be written here.
        SettingsStore::sharedInstance()->setInteger(temperatureUnitsMenu->currentIndex(),
                                                    Keys::dewpointUnitsMenu);
    }
    dewpointUnitsMenu->setEnabled(!locked);
}
