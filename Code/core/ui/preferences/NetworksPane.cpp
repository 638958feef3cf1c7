/*
 * Builds one switchable group of settings for each network that httpNetworks() lists, then a
 * separate group for CWOP, all inside a scroll area. The constructor asks addSection() for a group
 * box with its switch and fills the section's field widget with rows; most of the controls go
 * through the binder, which stores a change at once. The key field is the exception, as it keeps
 * its text in the secret store. load() refills the bound controls, refreshes the place names and
 * sets which fields are enabled. The list of sections is what ties construction, load() and
 * enableFields() together.
 */
#include "NetworksPane.h"
#include "CheckedField.h"
#include "PaneMenus.h"
#include "PasswordField.h"
#include "core/WeatherNetworks.h"
#include "platform/SecretStore.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QStringList webSchemes{QStringLiteral("http"), QStringLiteral("https")};
}

NetworksPane::NetworksPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inside = new QWidget(scroll);
    // This layout has to exist before the first addSection() call, which adds its box through
    // parent->layout().
    auto *layout = new QVBoxLayout(inside);
    scroll->setWidget(inside);
    outer->addWidget(scroll);

    // The three text lists run parallel to httpNetworks(): row 0 takes the first entry of each, so
    // a change of the order there needs the same change here. value() returns an empty string past
    // the end, so a network without texts gets blank labels rather than an out-of-range access.
    const QStringList tips{
        tr("Uploads each measured reading to your personal weather station at Weather "
           "Underground."),
        tr("Uploads each measured reading to your station at PWSweather."),
        tr("Uploads each measured reading to your site at the Met Office's Weather Observations "
           "Website."),
        tr("Uploads each measured reading to your station at Windy.")};
    const QStringList idLabels{tr("Station &ID:"), tr("Station &ID:"), tr("Site &ID:"), QString()};
    const QStringList keyTips{tr("The station key Weather Underground gave the station."),
                              tr("The API key of the station at PWSweather."),
                              tr("The site's authentication key (the PIN set on the site's page)."),
                              tr("The API key of your Windy stations.")};
    int row = 0;
    for (const HttpNetwork &network : httpNetworks()) {
        // The reference points into the sections list, and the next append may move the elements.
        // It is therefore used only within this pass of the loop, before addSection() runs again.
        Section &section =
            addSection(inside, QString::fromLatin1(network.name), network.enabled, tips.value(row));
        auto *form = new QFormLayout(section.fields);
        if (network.stationId.isValid()) {
            auto *id = binder.field(
                new CheckedField(network.stationId, FieldChecks::oneLine, section.fields));
            form->addRow(idLabels.value(row), id);
        } else {
            // The entries run from 0 to 9 in order, so the menu index that the binder stores is
            // the station number itself: choosing "3" stores 3.
            QStringList numbers;
            for (int number = 0; number <= 9; ++number)
                numbers.append(QString::number(number));
            auto *number = binder.menu(
                PaneMenus::menu(section.fields, numbers,
                                tr("The station's number under your Windy key: 0 for the "
                                   "first.")),
                Keys::WindyStation);
            form->addRow(tr("S&tation:"), number);
        }
        // The first argument is the account in the secret store; the second only names the line
        // edit, and with "Message" added, the label below it. The field is not given to the
        // binder, so load() has to clear it separately.
        section.key = new PasswordField(
            QLatin1String(network.account),
            QString::fromLatin1(network.password) + QStringLiteral("Key"), section.fields);
        section.key->lineEdit()->setToolTip(keyTips.value(row) +
                                            tr(" Kept in the desktop keyring, never in the "
                                               "settings file."));
        form->addRow(tr("&Key:"), section.key);
        section.place = binder.menu(
            PaneMenus::places(section.fields, tr("The place whose readings are uploaded.")),
            network.location);
        form->addRow(tr("&Readings of:"), section.place);
        auto *url = binder.field(
            new CheckedField(network.url, FieldChecks::url(webSchemes), section.fields));
        url->lineEdit()->setToolTip(tr("The service's upload address; change it only if the "
                                       "service moves it."));
        form->addRow(tr("&Address:"), url);
        ++row;
    }

    Section &cwop = addSection(inside, tr("CWOP (APRS-IS)"), Keys::CWOPEnabled,
                               tr("Sends each measured reading to the Citizen Weather Observer "
                                  "Program as an APRS weather report."));
    auto *form = new QFormLayout(cwop.fields);
    auto *call =
        binder.field(new CheckedField(Keys::CWOPCallSign, FieldChecks::oneLine, cwop.fields));
    call->lineEdit()->setToolTip(tr("Your CWOP id (such as CW1234), or your radio amateur's "
                                    "call sign; the APRS-IS passcode follows from it."));
    form->addRow(tr("&Call sign:"), call);
    // Makes a spin box for -limit to limit and binds it as a float. The four decimals survive that
    // type: near 180, neighbouring floats lie about 0.000015 apart, well below the step of 0.0001.
    // Capturing cwop by reference works because no section is added after it and the lambda is not
    // kept beyond the constructor.
    const auto degrees = [this, &cwop](FloatKey key, double limit, const QString &tip) {
        auto *box = new QDoubleSpinBox(cwop.fields);
        box->setRange(-limit, limit);
        box->setDecimals(4);
        box->setSingleStep(0.0001);
        box->setToolTip(tip);
        return binder.number(box, key);
    };
    form->addRow(tr("&Latitude:"), degrees(Keys::CWOPLatitude, 90,
                                           tr("The station's latitude in degrees, north "
                                              "positive.")));
    form->addRow(tr("L&ongitude:"), degrees(Keys::CWOPLongitude, 180,
                                            tr("The station's longitude in degrees, east "
                                               "positive.")));
    cwop.place =
        binder.menu(PaneMenus::places(cwop.fields, tr("The place whose readings are sent.")),
                    Keys::CWOPLocation);
    form->addRow(tr("&Readings of:"), cwop.place);
    auto *server =
        binder.field(new CheckedField(Keys::CWOPServer, FieldChecks::oneLine, cwop.fields));
    server->lineEdit()->setToolTip(tr("The APRS-IS server as host:port."));
    form->addRow(tr("&Server:"), server);
    layout->addStretch();
    // The switches are still unchecked here, so all fields start disabled until load() brings in
    // the stored state.
    enableFields();
}

// Adds a box holding the switch and an empty widget for the rows, and records both in sections.
// The caller fills in place and, where the network has a key, key. The returned reference holds
// only until the next call.
NetworksPane::Section &NetworksPane::addSection(QWidget *parent, const QString &title,
                                                BoolKey enabled, const QString &tip)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    Section section;
    // The follow-up captures the pane, not the section: section is a local that is copied into the
    // list below, while enableFields() reads the list as it stands when the switch is toggled.
    section.enabled = binder.check(new QCheckBox(tr("&Upload each reading"), box), enabled,
                                   [this] { enableFields(); });
    section.enabled->setToolTip(tip);
    // The visible caption is the same in each section, so the title is added for screen readers to
    // tell the switches apart.
    section.enabled->setAccessibleName(tr("Upload each reading to %1").arg(title));
    layout->addWidget(section.enabled);
    section.fields = new QWidget(box);
    layout->addWidget(section.fields);
    parent->layout()->addWidget(box);
    sections.append(section);
    return sections.last();
}

// Clearing the key fields drops text typed but not stored, along with any old message; the stored
// keys are untouched. CWOP has no key field, hence the null check. The binder loads check boxes
// with their signals blocked, so their follow-up does not run and enableFields() has to be called
// here.
void NetworksPane::load()
{
    binder.load();
    for (Section &section : sections) {
        PaneMenus::renamePlaces(section.place);
        if (section.key)
            section.key->clear();
    }
    enableFields();
}

// Disabling the container disables the controls in it, while the switch stays usable because it
// sits outside that widget.
void NetworksPane::enableFields()
{
    for (const Section &section : sections)
        section.fields->setEnabled(section.enabled->isChecked());
}
