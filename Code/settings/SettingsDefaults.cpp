/*
 * Expands the settings table into a list of names, kinds and defaults, and answers questions about
 * key names from it. The list and the hash behind find() are each built at first use and then
 * shared; kindOf() and isKnown() both rest on find().
 */
#include "SettingsDefaults.h"

#include "base/NivoPaths.h"

#include <QHash>

using SettingsDefaults::Key;
using SettingsDefaults::Kind;

namespace {
// An invalid variant: a key with this default is left out of registeredDefaults().
const QVariant none;

QString webNotes(int location)
{
    return QStringLiteral(
               "<H4> Page Notes</H4>You can enter information about the location in the 'Location "
               "%1 notes' field on the Notes tab of Nivostat's Web & FTP preferences. You can use "
               "HTML  tags and Nivo macro tokens. Useful items might be a description of the "
               "location, its latitude and longitude, which direction the web cam is facing etc.")
        .arg(location);
}

QList<Key> buildTable()
{
    // The table's default expressions are expanded inside this function, so they can use these
    // local names.
    const QVariant yes = QStringLiteral("YES");
    const QVariant no = QStringLiteral("NO");
    const QVariant one = QStringLiteral("1");
    auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    QList<Key> t = {
#define NIVO_SETTING(keyName, keyKind, keyDefault) {#keyName, Kind::keyKind, keyDefault},
#include "SettingsTable.h"
#undef NIVO_SETTING
    };
    return t;
}
}   // namespace

const QList<Key> &SettingsDefaults::table()
{
    static const QList<Key> keys = buildTable();
    return keys;
}

// webPath is inserted after the loop so that it replaces any default from the table.
QVariantMap SettingsDefaults::registeredDefaults()
{
    QVariantMap defaults;
    for (const Key &key : table()) {
        if (key.registeredDefault.isValid())
            defaults.insert(QString::fromLatin1(key.name), key.registeredDefault);
    }
    // The pages go to $XDG_DATA_HOME/Nivostat/NivoWeb, beside the data.
    defaults.insert(QStringLiteral("webPath"), NivoPaths::dataHome());
    return defaults;
}

AnySettingKey SettingsDefaults::find(const QString &name)
{
    static const QHash<QString, AnySettingKey> keys = [] {
        QHash<QString, AnySettingKey> h;
        for (const Key &key : table())
            h.insert(QString::fromLatin1(key.name), AnySettingKey(key.name, key.kind));
        return h;
    }();
    // An unknown name gives a default key, whose isValid() is false.
    return keys.value(name);
}

// Leaves kind untouched when the name is unknown.
bool SettingsDefaults::kindOf(const QString &name, Kind *kind)
{
    const AnySettingKey key = find(name);
    if (!key.isValid())
        return false;
    *kind = key.kind;
    return true;
}

bool SettingsDefaults::isKnown(const QString &name)
{
    const qsizetype slash = name.indexOf(u'/');
    if (slash < 0)
        return find(name).isValid();
    // The part before the first slash must be a dictionary key and an entry must follow:
    // "windowPositions3/" is refused. The entry's own name is not checked.
    const AnySettingKey dictionary = find(name.left(slash));
    return dictionary.isValid() && dictionary.kind == Kind::Dictionary && slash + 1 < name.size();
}
