#pragma once
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// The menus several panes share, labelled with the places' names.
namespace PaneMenus {
// The place's name, or "Location N" for a place without one.
QString placeName(int locationIndex);
// One entry per place (the stored value is the place's index 0-2).
QComboBox *places(QWidget *parent, const QString &tip);
// The seven sets of places of the alert and export menus: index + 1 is the set's bits.
QComboBox *placeSets(QWidget *parent, const QString &tip);
// "None" and the seven sets: the index is the set's bits.
QComboBox *placeBits(QWidget *parent, const QString &tip);
QComboBox *menu(QWidget *parent, const QStringList &entries, const QString &tip);
// Gives the place entries the places' names as they are now.
void renamePlaces(QComboBox *menu, int firstPlaceEntry = 0);
void renamePlaceSets(QComboBox *menu, int firstSetEntry = 0);
}   // namespace PaneMenus
