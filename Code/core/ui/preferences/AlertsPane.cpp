/*
 * Builds three alert groups, for ice, rain and a clear sky, with one shared helper that binds each
 * to its own set of keys. The constructor makes and binds the trigger and time menus and hands
 * them to the helper as extra rows. The helper also records each place menu and each pair of
 * launch checkbox and path, which load() and checkLaunchEnabled() go through later.
 */
#include "AlertsPane.h"
#include "PaneMenus.h"
#include "PathChooser.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AlertsPane::AlertsPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(alertBox(tr("Ice alert"), Keys::iceAlertKeys,
                               tr("ice (the temperature near or below freezing)"), {}));

    auto *rainTrigger = PaneMenus::menu(
        this,
        {tr("Showers, rain or drizzle"), tr("Rain or drizzle"), tr("Rain, but not light rain")},
        tr("The words in the reported conditions that set off the rain alert."));
    layout->addWidget(
        alertBox(tr("Rain alert"), Keys::rainAlertKeys, tr("rain"),
                 {{tr("Set off &by:"), binder.menu(rainTrigger, Keys::rainAlertTriggerMenu)}}));

    auto *skyTrigger =
        PaneMenus::menu(this, {tr("Clear, sunny or fair"), tr("Also partly cloudy")},
                        tr("The reported conditions that set off the clear-sky alert."));
    auto *skyTime = PaneMenus::menu(
        this, {tr("Only by day (6:00 to 18:00)"), tr("Only by night"), tr("At any time")},
        tr("The hours in which a clear sky raises the alert."));
    layout->addWidget(
        alertBox(tr("Clear-sky alert"), Keys::skyAlertKeys, tr("a clear sky"),
                 {{tr("Set off b&y:"), binder.menu(skyTrigger, Keys::skyAlertTriggerMenu)},
                  {tr("&When:"), binder.menu(skyTime, Keys::skyAlertTriggerTimeMenu)}}));
    layout->addStretch();
}

// Makes the group for one alert: places, then the extra rows, the delivery checkboxes and the item
// to open. The extra rows may be empty, as they are for ice.
QWidget *AlertsPane::alertBox(const QString &title, const Keys::AlertKeys &keys,
                              const QString &what, QList<QPair<QString, QWidget *>> extraRows)
{
    auto *box = new QGroupBox(title, this);
    auto *form = new QFormLayout(box);
    auto *places = PaneMenus::placeSets(box, tr("The places watched for %1.").arg(what));
    locationMenus.append(binder.menu(places, keys.locationMenu));
    form->addRow(tr("&Places:"), places);
    for (const auto &[label, control] : extraRows) {
        // These controls were made with the pane as parent; from here the box owns them.
        control->setParent(box);
        form->addRow(label, control);
    }

    auto *channels = new QHBoxLayout;
    auto *email = binder.check(new QCheckBox(tr("E-&mail"), box), keys.email);
    email->setToolTip(tr("Sends the alert to the e-mail addresses of the E-mail & SMS pane."));
    auto *sms = binder.check(new QCheckBox(tr("S&MS"), box), keys.sms);
    sms->setToolTip(tr("Sends the alert as a text message through the modem."));
    // The callback goes over all the recorded pairs, not just this one, which joins the list only
    // at the end of this method, once its path chooser exists.
    auto *launch = binder.check(new QCheckBox(tr("&Open an item"), box), keys.launch,
                                [this] { checkLaunchEnabled(); });
    launch->setToolTip(tr("Opens the program or document below when the alert is raised."));
    channels->addWidget(email);
    channels->addWidget(sms);
    channels->addWidget(launch);
    channels->addStretch();
    form->addRow(tr("Deliver by:"), channels);

    auto *path =
        new PathChooser(keys.launchPath, FieldChecks::existingFile(), PathChooser::Kind::File, box);
    path->field()->lineEdit()->setToolTip(
        tr("The program started, or the document opened, by the %1 alert. It is "
           "started directly, with no arguments.")
            .arg(title.toLower()));
    path->setChooserName(tr("Choose the item to open"));
    // The binder gets the inner field, which loads, checks and stores the text, while the form row
    // takes the whole chooser.
    binder.field(path->field());
    form->addRow(tr("&Item to open:"), path);
    launches.append({launch, path});
    return box;
}

void AlertsPane::load()
{
    // The menus are built once, in the constructor, so their place set names are brought up to
    // date at each load, before the binder fills the controls.
    for (QComboBox *menu : std::as_const(locationMenus))
        PaneMenus::renamePlaceSets(menu);
    binder.load();
    // Called outright so that the choosers match their checkboxes even when loading changed none
    // of them.
    checkLaunchEnabled();
}

void AlertsPane::checkLaunchEnabled()
{
    // Disabling leaves the path's text and its stored value alone, so ticking the box again brings
    // back the same item. With only the rain box ticked, the ice and clear-sky choosers are greyed
    // out.
    for (const Launch &each : std::as_const(launches))
        each.path->setEnabled(each.on->isChecked());
}
