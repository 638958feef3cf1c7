#include "AdvancedPane.h"
#include "CheckedField.h"
#include "PaneForm.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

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
}
