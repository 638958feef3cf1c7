/*
 * Shows the places found as a table with three tick boxes per row and hands the chosen sources to
 * the locationLookup. showLocations marks the rows that match the stored settings, fills the table
 * and blocks in exec until the dialog closes. The choice itself lives in decoder_priority, one row
 * index per role; the boxes are only its picture. A click goes through itemChanged to
 * locationBrowserAction, which changes the array and has showRoles redraw every box. The flag
 * showing keeps the redraw from being taken for clicks.
 */
#include "MyLocationBrowserController.h"
#include "base/Localization.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "sources/locationLookup.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A key the row lacks gives an empty string.
QString text(const QVariantMap &row, const char *key)
{
    return row.value(QString::fromLatin1(key)).toString();
}
}   // namespace

MyLocationBrowserController::MyLocationBrowserController(locationLookup *theLookup, QWidget *parent)
    : QDialog(parent), lookup(theLookup)
{
    setObjectName(QStringLiteral("locationBrowser"));
    setWindowTitle(tr("Choose the sources"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Tick the place to use as the primary source. A second and a third "
                                "source are read when the primary one gives no reading."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    myLocationBrowserOutlet = new QTableWidget(0, 5, this);
    myLocationBrowserOutlet->setObjectName(QStringLiteral("myLocationBrowserOutlet"));
    myLocationBrowserOutlet->setAccessibleName(tr("Places found"));
    myLocationBrowserOutlet->setHorizontalHeaderLabels(
        {tr("Place"), tr("Decoder"), tr("Primary"), tr("Second"), tr("Third")});
    myLocationBrowserOutlet->setSelectionBehavior(QAbstractItemView::SelectRows);
    myLocationBrowserOutlet->setSelectionMode(QAbstractItemView::SingleSelection);
    myLocationBrowserOutlet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    myLocationBrowserOutlet->verticalHeader()->hide();
    QHeaderView *header = myLocationBrowserOutlet->horizontalHeader();
    header->setSectionResizeMode(CityColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(DecoderColumn, QHeaderView::ResizeToContents);
    for (int column : {PrimaryColumn, SecondColumn, ThirdColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    connect(myLocationBrowserOutlet, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) {
                // itemChanged also fires when the code sets an item, a tick or the accessible
                // text; without this test showRoles would call itself through
                // locationBrowserAction.
                if (!showing)
                    locationBrowserAction(item->row(), item->column());
            });
    layout->addWidget(myLocationBrowserOutlet, 1);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->button(QDialogButtonBox::Ok)->setText(L("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(L("Cancel"));
    connect(buttonBox, &QDialogButtonBox::accepted, this,
            &MyLocationBrowserController::locationBrowserOK);
    connect(buttonBox, &QDialogButtonBox::rejected, this,
            &MyLocationBrowserController::locationBrowserCancel);
    layout->addWidget(buttonBox);
    resize(620, 360);
}

QString MyLocationBrowserController::roleName(int role) const
{
    return role == 0 ? tr("primary") : role == 1 ? tr("second") : tr("third");
}

// The order matters: setupCheckboxes sets decoder_priority, which fillTable draws through
// showRoles. The refusal is written before exec, so that only OK can turn it into an acceptance;
// the dialog is not yet visible then, so locationBrowserCancel does not call reject.
void MyLocationBrowserController::showLocations(const QList<QVariantMap> &rows, int whichLocation)
{
    locations_array = rows;
    setupCheckboxes(whichLocation);
    fillTable();
    // Closed by the window's frame or Escape: as Cancel.
    locationBrowserCancel();
    // whichLocation counts from 0, the title from 1: index 0 is shown as location 1.
    setWindowTitle(tr("Choose the sources of location %1").arg(whichLocation + 1));
    myLocationBrowserOutlet->setFocus();
    if (!locations_array.isEmpty())
        myLocationBrowserOutlet->setCurrentCell(0, PrimaryColumn);
    exec();
}

// Finds the rows that are already stored as sources of this location. Address and decoder must
// both match, since a row stands for one decoder's answer. A stored source that is not among the
// rows leaves its role at -1.
void MyLocationBrowserController::setupCheckboxes(int whichLocation)
{
    decoder_priority = {-1, -1, -1};
    SettingsStore *settings = SettingsStore::sharedInstance();
    for (int r = 0; r < locations_array.size(); ++r) {
        const QVariantMap &row = locations_array.at(r);
        for (int role = 0; role < 3; ++role) {
            if (text(row, "code") ==
                    settings->stringForKey(
                        Keys::LocationSources[role].address.ofIndex(whichLocation)) &&
                text(row, "decoderName") ==
                    settings->stringForKey(
                        Keys::LocationSources[role].decoder.ofIndex(whichLocation))) {
                decoder_priority[size_t(role)] = r;
                // The first matching role wins. With the same source stored as primary and second
                // and only row 0 matching, the result is {0, -1, -1}, not {0, 0, -1}.
                break;
            }
        }
    }
    // A row holds one role at most: a later match of the same role replaced an earlier one.
}

void MyLocationBrowserController::fillTable()
{
    // Raised because setItem already fires itemChanged, at a time when the rows are only partly
    // filled.
    showing = true;
    myLocationBrowserOutlet->setRowCount(int(locations_array.size()));
    for (int r = 0; r < locations_array.size(); ++r) {
        const QVariantMap &row = locations_array.at(r);
        const QString tip = tr("%1 from %2, address %3")
                                .arg(text(row, "city"), text(row, "serverName"), text(row, "code"));
        auto *city = new QTableWidgetItem(text(row, "city"));
        city->setToolTip(tip);
        myLocationBrowserOutlet->setItem(r, CityColumn, city);
        auto *decoder = new QTableWidgetItem(text(row, "decoderName"));
        decoder->setToolTip(tip);
        myLocationBrowserOutlet->setItem(r, DecoderColumn, decoder);
        for (int role = 0; role < 3; ++role) {
            auto *box = new QTableWidgetItem;
            box->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            box->setToolTip(tr("Use %1 as the %2 source").arg(text(row, "city"), roleName(role)));
            // The table takes ownership of the item and deletes the one it replaces. Roles 0, 1
            // and 2 land in columns 2, 3 and 4, which relies on the order of the Column enum.
            myLocationBrowserOutlet->setItem(r, PrimaryColumn + role, box);
        }
    }
    showing = false;
    showRoles();
}

// Redraws all boxes from decoder_priority, not just the clicked one, because one click can also
// clear another box in the same row and one in the same column. Needs the items that fillTable has
// set.
void MyLocationBrowserController::showRoles()
{
    showing = true;
    for (int r = 0; r < myLocationBrowserOutlet->rowCount(); ++r) {
        for (int role = 0; role < 3; ++role) {
            QTableWidgetItem *box = myLocationBrowserOutlet->item(r, PrimaryColumn + role);
            if (!box)
                continue;
            const bool chosen = decoder_priority[size_t(role)] == r;
            box->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
            // A screen reader hears the role, the place and whether it is ticked.
            box->setData(Qt::AccessibleTextRole,
                         (chosen ? tr("%1 source: %2, ticked") : tr("%1 source: %2, not ticked"))
                             .arg(roleName(role), text(locations_array.value(r), "city")));
        }
    }
    showing = false;
    // One role is enough for OK, whichever it is; a second source without a primary one is
    // accepted.
    const bool any =
        decoder_priority[0] >= 0 || decoder_priority[1] >= 0 || decoder_priority[2] >= 0;
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(any);
}

// Applies a click to decoder_priority and keeps each row to one role and each role to one row.
// With {0, 2, -1}, a click on row 0, column 3 gives role 1: row 0 is first taken out of the
// primary role, then replaces row 2 as second, which leaves {-1, 0, -1}.
void MyLocationBrowserController::locationBrowserAction(int row, int column)
{
    if (row < 0 || row >= locations_array.size() || column < PrimaryColumn ||
        column > ThirdColumn) {
        // Nothing is chosen here, but the redraw puts the boxes back in line with
        // decoder_priority.
        showRoles();
        return;
    }
    const size_t role = size_t(column - PrimaryColumn);
    if (decoder_priority[role] == row) {
        decoder_priority[role] = -1;   // the tick taken off again
    } else {
        // Frees the row from the role it held before; without this it could be two sources at
        // once.
        for (int &held : decoder_priority) {
            if (held == row)
                held = -1;
        }
        decoder_priority[role] = row;
    }
    showRoles();
}

// Hands over the choice and closes. Without a ticked row nothing is handed over, so the refusal
// written by showLocations stands.
void MyLocationBrowserController::locationBrowserOK()
{
    const bool any =
        decoder_priority[0] >= 0 || decoder_priority[1] >= 0 || decoder_priority[2] >= 0;
    if (any && lookup) {
        QString codes[3];
        QString names[3];
        QString name;
        for (int role = 0; role < 3; ++role) {
            const int r = decoder_priority[size_t(role)];
            // A role without a row passes an empty address and an empty decoder name, unlike
            // Cancel, which passes "None" as the decoder names.
            if (r < 0)
                continue;
            codes[role] = text(locations_array.at(r), "code");
            names[role] = text(locations_array.at(r), "decoderName");
            // The first ticked role that has a city names the location: {-1, 3, 0} takes the name
            // from row 3, the second source.
            if (name.isEmpty())
                name = text(locations_array.at(r), "city");
        }
        lookup->set_location_from_browser(name, codes[0], names[0], codes[1], names[1], codes[2],
                                          names[2], true);
    }
    accept();
}

// Writes an empty choice with accepted false. Serves both the Cancel button and showLocations,
// which calls it in advance.
void MyLocationBrowserController::locationBrowserCancel()
{
    if (lookup) {
        const QString none = QStringLiteral("None");
        lookup->set_location_from_browser({}, {}, none, {}, none, {}, none, false);
    }
    // Only a dialog on screen is closed; reject ends the exec in showLocations.
    if (isVisible())
        reject();
}
