/*
 * Builds one group box for each of three places and turns its buttons into requests to a
 * LocationChange, which reports back by signals. attachModel() finds that object and makes the
 * connections once; load() and the look-up and forget actions go through it, so a pane made before
 * the program has its LocationChange can still attach later. Changes come back through
 * locationChanged to showPlace(), which reads the settings afresh instead of keeping a copy. The
 * pane also serves as the alert host of those requests, through runAlert(). Look-up requests count
 * places from 1, the other methods from 0.
 */
#include "LocationsPane.h"
#include "base/Localization.h"
#include "core/LocationChange.h"
#include "core/NivoController.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/locationLookup.h"
#include "sources/ui/MyLocationBrowserController.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int barSteps = 100;   // the bars show hundredths of a decoder

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}
}   // namespace

LocationsPane::LocationsPane(const PreferencesContext &paneContext, LocationChange *theChange)
    : PreferencesPane(paneContext), change(theChange)
{
    // Without a program the pane changes the settings alone; with one, it waits for the
    // program's own (made once the places have started), so that their data follows.
    if (!change && !context.controller) {
        ownLookup = std::make_unique<locationLookup>();
        change = new LocationChange(ownLookup.get(), {}, this);
    }
    // Has to exist before load() runs at the end of the constructor, because attachModel() hands
    // it the look-up object.
    locationBrowser = new MyLocationBrowserController(nullptr, window());

    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Type a place and press Look Up: every decoder is asked for it and "
                                "you choose its sources from what they found."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const char *const fieldNames[] = {"locationText", "location2Text", "location3Text"};
    for (int i = 0; i < 3; ++i) {
        const int n = i + 1;
        auto *box = new QGroupBox(tr("Location %1").arg(n), this);
        auto *grid = new QGridLayout(box);

        auto *field = new QLineEdit(box);
        field->setObjectName(QString::fromLatin1(fieldNames[i]));
        field->setAccessibleName(tr("Place to look up for location %1").arg(n));
        field->setToolTip(tr("A town, a city or a weather station to look for (at least two "
                             "characters); Return looks it up."));
        field->setPlaceholderText(tr("Town, city or station"));
        auto *lookUp = new QPushButton(tr("Look Up"), box);
        lookUp->setObjectName(QStringLiteral("lookUp%1Button").arg(n));
        lookUp->setAccessibleName(tr("Look up location %1").arg(n));
        lookUp->setToolTip(tr("Asks every decoder for the place typed and lets you choose its "
                              "sources."));
        // In a dialog, Return clicks an auto-default button. With that off, Return in the field
        // starts the look-up only through its own connection below.
        lookUp->setAutoDefault(false);
        auto *bar = new QProgressBar(box);
        bar->setObjectName(QStringLiteral("lookUp%1Indicator").arg(n));
        bar->setAccessibleName(tr("Look-up progress of location %1").arg(n));
        bar->setTextVisible(false);
        bar->setMaximumWidth(140);
        // Shown while its place is looked up; its room is kept so nothing moves.
        QSizePolicy keepRoom = bar->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(keepRoom);
        bar->hide();
        auto *place = new QLabel(box);
        place->setObjectName(QStringLiteral("place%1Label").arg(n));
        place->setWordWrap(true);
        place->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *source = new QPushButton(tr("Source Page"), box);
        source->setObjectName(QStringLiteral("source%1Button").arg(n));
        source->setAccessibleName(tr("Source page of location %1").arg(n));
        source->setAutoDefault(false);
        auto *forget = new QPushButton(tr("Forget"), box);
        forget->setObjectName(QStringLiteral("forget%1Button").arg(n));
        forget->setAccessibleName(tr("Forget location %1").arg(n));
        forget->setToolTip(tr("Stops watching this place; its history is kept."));
        forget->setAutoDefault(false);

        grid->addWidget(field, 0, 0);
        grid->addWidget(lookUp, 0, 1);
        grid->addWidget(bar, 0, 2);
        grid->addWidget(place, 1, 0);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(source);
        buttons->addWidget(forget);
        // Spans columns 1 and 2, so the two buttons sit under both Look Up and the bar.
        grid->addLayout(buttons, 1, 1, 1, 2, Qt::AlignTop);
        grid->setColumnStretch(0, 1);
        layout->addWidget(box);

        fields[size_t(i)] = field;
        bars[size_t(i)] = bar;
        lookUps[size_t(i)] = lookUp;
        sources[size_t(i)] = source;
        forgets[size_t(i)] = forget;
        places[size_t(i)] = place;
        // The lambdas copy n or i, since both are gone once the loop ends. The look-up takes the
        // number 1 to 3, the source and forget actions the index 0 to 2.
        connect(lookUp, &QPushButton::clicked, this, [this, n] { handleLocationChange(n); });
        connect(field, &QLineEdit::returnPressed, this, [this, n] { handleLocationChange(n); });
        connect(source, &QPushButton::clicked, this, [this, i] { handleSourceButton(i); });
        connect(forget, &QPushButton::clicked, this, [this, i] { forgetLocation(i); });
    }
    layout->addStretch();

    // Comes last because showPlace() writes to the arrays filled above, and each call also
    // refreshes the buttons of all three places.
    load();
}

// Defined here, where locationLookup is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
LocationsPane::~LocationsPane() = default;

// Can be called any number of times: the connected flag keeps the signals from being connected
// twice, which would run each handler twice. While neither the constructor nor the controller has
// supplied a LocationChange it changes nothing and returns false, so a later call tries again.
bool LocationsPane::attachModel()
{
    if (connected)
        return true;
    if (!change && context.controller)
        change = context.controller->locationChange();
    if (!change)
        return false;
    connected = true;
    locationBrowser->setLookup(change->get_location_lookup());
    connect(change, &LocationChange::indicatorsChanged, this, &LocationsPane::showIndicators);
    connect(change, &LocationChange::locationChanged, this, &LocationsPane::showPlace);
    // The index counts from 0. Only the bar of the place being looked up appears, but the buttons
    // and fields of all three are locked until lookupFinished undoes it.
    connect(change, &LocationChange::lookupStarted, this, [this](int index) {
        bars[size_t(index)]->show();
        for (int i = 0; i < 3; ++i) {
            lookUps[size_t(i)]->setEnabled(false);
            fields[size_t(i)]->setReadOnly(true);
        }
    });
    connect(change, &LocationChange::lookupFinished, this, [this](int index) {
        bars[size_t(index)]->hide();
        for (int i = 0; i < 3; ++i) {
            lookUps[size_t(i)]->setEnabled(true);
            fields[size_t(i)]->setReadOnly(false);
        }
    });
    return true;
}

// Hides QWidget::window(). Without a preferences window in the context the pane itself serves as
// parent; the cast is needed because the method is const while callers want a changeable widget.
QWidget *LocationsPane::window() const
{
    return context.window ? context.window : const_cast<LocationsPane *>(this);
}

void LocationsPane::load()
{
    const bool ready = attachModel();
    for (QPushButton *lookUp : lookUps) {
        lookUp->setEnabled(ready);
        lookUp->setToolTip(ready ? tr("Asks every decoder for the place typed and lets you choose "
                                      "its sources.")
                                 : tr("The places can be changed once the program has started."));
    }
    for (int i = 0; i < 3; ++i)
        showPlace(i);
    showIndicators();
}

// Reads everything from the settings, so text typed but not yet looked up is replaced by the
// stored search. An index outside 0 to 2 is ignored.
void LocationsPane::showPlace(int locationIndex)
{
    if (locationIndex < 0 || locationIndex > 2)
        return;
    const size_t i = size_t(locationIndex);
    fields[i]->setText(settings()->stringForKey(Keys::LocationSearch.ofIndex(locationIndex)));
    if (!LocationChange::isSourceEnabled(locationIndex)) {
        places[i]->setText(tr("Not in use."));
    } else {
        QStringList used;
        for (const Keys::SourceKeys &source : Keys::LocationSources) {
            const QString address = settings()->stringForKey(source.address.ofIndex(locationIndex));
            const QString decoder = settings()->stringForKey(source.decoder.ofIndex(locationIndex));
            // A source without a decoder is not fetched, whatever address it still holds.
            if (!address.isEmpty() && !decoder.isEmpty())
                used.append(tr("%1 (%2)").arg(decoder, address));
        }
        // The label shows rich text, so stored names and addresses are escaped to keep a "<" from
        // being read as markup. Both values go into a single arg() call, which fills the markers
        // in one pass; with chained calls a "%20" in an address could be taken for a marker.
        places[i]->setText(
            tr("<b>%1</b><br>%2")
                .arg(
                    settings()->stringForKey(Keys::Location.ofIndex(locationIndex)).toHtmlEscaped(),
                    used.join(QStringLiteral(", ")).toHtmlEscaped()));
    }
    checkSourcesEnabledState();
}

// Goes through all three places whichever one changed. Source Page needs a place in use whose
// address yields a web page; Forget needs a place in use and a LocationChange to carry it out. The
// tooltip tells why Source Page is disabled.
void LocationsPane::checkSourcesEnabledState()
{
    for (int i = 0; i < 3; ++i) {
        const bool inUse = LocationChange::isSourceEnabled(i);
        const QUrl page = LocationChange::sourcePage(LocationChange::sourceAddress(i));
        sources[size_t(i)]->setEnabled(inUse && !page.isEmpty());
        sources[size_t(i)]->setToolTip(
            !inUse           ? tr("Location %1 is not in use.").arg(i + 1)
            : page.isEmpty() ? tr("The source of location %1 has no web page.").arg(i + 1)
                             : tr("Opens %1 in the web browser.").arg(page.toString()));
        forgets[size_t(i)]->setEnabled(inUse && change);
    }
}

void LocationsPane::showIndicators()
{
    if (!change)
        return;
    // Progress is scaled to whole steps: a maximum of 12 gives a range of 0 to 1200, and a value
    // of 3.25 becomes 325.
    const int maximum = int(change->indicatorMaximum() * barSteps);
    for (int i = 0; i < 3; ++i) {
        // A range of 0 to 0 would turn the bar into a busy animation, so the maximum is at least
        // 1.
        bars[size_t(i)]->setRange(0, std::max(maximum, 1));
        bars[size_t(i)]->setValue(int(change->indicatorValue(i) * barSteps));
    }
}

// Tries to attach again, since the program may have made its LocationChange after the last load().
// The pane passes itself as alert host and its browser along with the typed text.
void LocationsPane::handleLocationChange(int locationNumber)
{
    if (locationNumber < 1 || locationNumber > 3 || !attachModel())
        return;
    change->handleLocationChange(locationNumber, fields[size_t(locationNumber - 1)]->text(), *this,
                                 *locationBrowser);
}

void LocationsPane::forgetLocation(int locationIndex)
{
    if (attachModel())
        change->forgetLocation(locationIndex, *this);
}

// Works out the page at the moment of the click and needs no LocationChange, so it works before
// the pane is attached.
void LocationsPane::handleSourceButton(int locationIndex)
{
    const QUrl page = LocationChange::sourcePage(LocationChange::sourceAddress(locationIndex));
    if (!page.isEmpty())
        QDesktopServices::openUrl(page);
}

// Blocks until the box is closed and returns the position of the chosen button in the list. With
// two buttons, the second gives 1, while Return at the default button or Escape gives 0.
int LocationsPane::runAlert(AlertStyle style, const QString &title, const QString &text,
                            const QStringList &buttons)
{
    QMessageBox box(window());
    box.setObjectName(QStringLiteral("locationSheet"));
    box.setWindowModality(Qt::WindowModal);
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(text);
    box.setIcon(style == AlertStyle::Critical  ? QMessageBox::Critical
                : style == AlertStyle::Warning ? QMessageBox::Warning
                                               : QMessageBox::Information);
    QList<QPushButton *> added;
    for (const QString &label : buttons)
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole
                                                          : QMessageBox::RejectRole));
    // Escape is set explicitly because Qt would otherwise take a lone button with the reject role,
    // which is the second of two.
    if (!added.isEmpty()) {
        box.setDefaultButton(added.first());
        box.setEscapeButton(added.first());
    }
    box.exec();
    // With an empty list Qt supplies its own OK button, which is not in added; the position is
    // then -1 and is reported as 0.
    const qsizetype chosen = added.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return chosen < 0 ? 0 : int(chosen);
}
