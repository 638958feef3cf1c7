#pragma once
#include "sources/LocationBrowser.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>
#include <array>

class QDialogButtonBox;
class QTableWidget;
class QTableWidgetItem;
class locationLookup;

// The sheet that lists the places the decoders found and lets the person tick one row as the
// primary, one as the second and one as the third source; OK hands the choice to the look-up.
// A row holds one role at most and each role one row.
class MyLocationBrowserController final : public QDialog, public LocationBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyLocationBrowserController)
public:
    enum Column
    {
        CityColumn,
        DecoderColumn,
        PrimaryColumn,
        SecondColumn,
        ThirdColumn
    };

    // lookup: told the choice (not owned); parent: the window the sheet opens on.
    MyLocationBrowserController(locationLookup *lookup, QWidget *parent);

    void setLookup(locationLookup *theLookup) { lookup = theLookup; }
    // Shows the rows as a sheet on the parent window and returns when it is closed.
    void showLocations(const QList<QVariantMap> &rows, int whichLocation) override;

    // A click on a role's box of row r (column 2, 3 or 4).
    void locationBrowserAction(int row, int column);
    void locationBrowserOK();
    void locationBrowserCancel();

    QTableWidget *table() const { return myLocationBrowserOutlet; }
    QDialogButtonBox *buttons() const { return buttonBox; }
    // The rows chosen as primary, second and third source (-1: none).
    std::array<int, 3> decoderPriority() const { return decoder_priority; }

private:
    void setupCheckboxes(int whichLocation);
    void fillTable();
    void showRoles();
    QString roleName(int role) const;

    locationLookup *lookup = nullptr;                  // not owned
    QTableWidget *myLocationBrowserOutlet = nullptr;   // children
    QDialogButtonBox *buttonBox = nullptr;
    QList<QVariantMap> locations_array;
    std::array<int, 3> decoder_priority{-1, -1, -1};
    bool showing = false;   // the boxes are being set, not clicked
};
