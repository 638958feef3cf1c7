#pragma once
#include "SettingKey.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The one table of every settings key (SettingsTable.h): its kind and, where registered, its
// default.
namespace SettingsDefaults {
using Kind = SettingKind;

struct Key
{
    const char *name;
    Kind kind;
    QVariant registeredDefault;   // invalid: not registered
};

const QList<Key> &table();
QVariantMap registeredDefaults();
// The kind of a key of the table; false for a key the program does not know.
bool kindOf(const QString &key, Kind *kind);
// The key of the table with that name; an empty key for a name the program does not know.
AnySettingKey find(const QString &name);
// True for a name of the table, or an entry of one of its dictionaries ("windowFrames/log").
bool isKnown(const QString &name);
}   // namespace SettingsDefaults
