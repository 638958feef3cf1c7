/*
 * Builds the preferences form that holds the restart and update checkboxes, three checked text
 * fields and a group of spike filter limits. Each control is tied to its settings key through the
 * binder as it is made, and load() only runs the binder, so a control left out of it would not be
 * filled from the settings. The constructor fills the form first and then slips in the spike
 * filter group, which a helper builds.
 */
#include "AdvancedPane.h"
#include "CheckedField.h"
#include "PaneForm.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

AdvancedPane::AdvancedPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *form = topForm(this);
    auto *kicker = new QCheckBox(tr("&Restart Nivostat when it stops responding"), this);
    binder.check(kicker, Keys::kicker);
    kicker->setToolTip(tr("A watchdog ends the program when it has not answered for 4 minutes, "
                          "and the restart script starts it again."));
    form->addRow(QString(), kicker);

    auto *updates =
        binder.check(new QCheckBox(tr("Check for a &newer version"), this), Keys::checkUpdates);
    updates->setToolTip(tr("Looks for a newer version at every 30th update (about every 7½ "
                           "hours)."));
    form->addRow(QString(), updates);
    // The check is given https as its one scheme, so another scheme would have to be added to this
    // list.
    auto *updateURL = binder.field(
        new CheckedField(Keys::updateURL, FieldChecks::url({QStringLiteral("https")}), this));
    updateURL->lineEdit()->setToolTip(tr("The https:// address of the update document. Empty: "
                                         "no check."));
    form->addRow(tr("&Update document:"), updateURL);

    auto *listing =
        binder.field(new CheckedField(Keys::webDirectoryAddress, FieldChecks::emailAddress, this));
    listing->lineEdit()->setToolTip(tr("The e-mail address of the listing service that "
                                       "\"List in the Web Directory\" writes to."));
    form->addRow(tr("&Web directory address:"), listing);

    auto *reports =
        binder.field(new CheckedField(Keys::problemReportAddress, FieldChecks::emailAddress, this));
    reports->lineEdit()->setToolTip(tr("The e-mail address that Help > Report a Problem writes "
                                       "to. Empty: the menu item is hidden."));
    form->addRow(tr("Problem report a&ddress:"), reports);

    // Index 1 puts the box after the layout's first item and ahead of any later ones. The cast is
    // unchecked: it relies on topForm having given the pane a QVBoxLayout, so a different layout
    // there needs a change here too.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, spikeFilterBox());
}

QWidget *AdvancedPane::spikeFilterBox()
{
    auto *box = new QGroupBox(tr("Spike filter"), this);
    auto *form = new QFormLayout(box);
    auto *enabled =
        binder.check(new QCheckBox(tr("&Refuse changes faster than the weather can make"), box),
                     Keys::spikeFilterEnabled);
    enabled->setToolTip(tr("A value that changed more than this since the last one measured "
                           "(per 15 minutes between them) is not stored as measured, sets no "
                           "record and raises no alert; so is a dew point above the "
                           "temperature."));
    form->addRow(QString(), enabled);
    struct Limit
    {
        FloatKey key;
        const char *name;
        QString label;
        QString suffix;
        double minimum;
        double maximum;
    };
    // One row per limit, so a further limit needs only its key and another row here. The array is
    // built anew on each call, which lets tr use the language in force when the pane is made.
    const Limit limits[] = {
        {Keys::spikeTemperatureChange, "spikeTemperatureChange", tr("&Temperature:"),
         tr(" \u00b0C per 15 min"), 0.5, 100},
        {Keys::spikePressureChange, "spikePressureChange", tr("&Pressure:"), tr(" hPa per 15 min"),
         0.5, 200},
        {Keys::spikeWindspeedChange, "spikeWindspeedChange", tr("&Wind speed:"),
         tr(" km/h per 15 min"), 1, 350},
    };
    for (const Limit &limit : limits) {
        auto *change = new QDoubleSpinBox(box);
        change->setObjectName(QString::fromLatin1(limit.name));
        // The range is set before the box is bound, because a spin box pulls a value outside its
        // range to the nearest end: a pressure limit of 250 would become 200. With one decimal,
        // 7.26 becomes 7.3.
        change->setRange(limit.minimum, limit.maximum);
        change->setDecimals(1);
        change->setSuffix(limit.suffix);
        change->setToolTip(tr("The largest change accepted in 15 minutes, in metric units "
                              "whatever units the values are shown in."));
        binder.number(change, limit.key);
        form->addRow(limit.label, change);
    }
    return box;
}
