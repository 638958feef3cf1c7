/*
 * Builds combo boxes whose entry positions carry the stored value, and labels them with the place
 * names from the settings. The makers create blank entries and leave the texts to the rename
 * functions, which panes can call again after a name has changed. Renaming only replaces texts, so
 * the selected index stays as it is.
 */
#include "PaneMenus.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("PaneMenus", text);
}

// Bit i stands for place i: 5 is binary 101 and joins the names of places 0 and 2. With no bits
// set the result is empty.
QString setName(int bits)
{
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        if (bits & (1 << i))
            names.append(PaneMenus::placeName(i));
    }
    if (names.size() == 3)
        return tr("All three places");
    return names.join(tr(" and "));
}
}   // namespace

namespace PaneMenus {

// A name of nothing but spaces counts as missing, so index 0 then gives "Location 1".
QString placeName(int locationIndex)
{
    const QString name = SettingsStore::sharedInstance()
                             ->stringForKey(Keys::Location.ofIndex(locationIndex))
                             .trimmed();
    return name.isEmpty() ? tr("Location %1").arg(locationIndex + 1) : name;
}

QComboBox *menu(QWidget *parent, const QStringList &entries, const QString &tip)
{
    auto *made = new QComboBox(parent);
    made->addItems(entries);
    made->setToolTip(tip);
    return made;
}

QComboBox *places(QWidget *parent, const QString &tip)
{
    auto *made = menu(parent, {QString(), QString(), QString()}, tip);
    renamePlaces(made);
    return made;
}

QComboBox *placeSets(QWidget *parent, const QString &tip)
{
    auto *made = menu(parent, QStringList(7, QString()), tip);
    renamePlaceSets(made);
    return made;
}

QComboBox *placeBits(QWidget *parent, const QString &tip)
{
    auto *made = menu(parent, QStringList(8, QString()), tip);
    made->setItemText(0, tr("None"));
    // Starting at entry 1 puts set 1 on index 1 and set 7 on index 7, so the index equals the
    // bits. placeSets() starts at 0 and is one lower.
    renamePlaceSets(made, 1);
    return made;
}

void renamePlaces(QComboBox *menu, int firstPlaceEntry)
{
    for (int i = 0; i < 3 && firstPlaceEntry + i < menu->count(); ++i)
        menu->setItemText(firstPlaceEntry + i, placeName(i));
}

void renamePlaceSets(QComboBox *menu, int firstSetEntry)
{
    for (int bits = 1; bits <= 7 && firstSetEntry + bits - 1 < menu->count(); ++bits)
        menu->setItemText(firstSetEntry + bits - 1, setName(bits));
}
}   // namespace PaneMenus
