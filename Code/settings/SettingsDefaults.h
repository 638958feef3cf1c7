#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The one table of every settings key: its kind and, where registered, its default.
namespace SettingsDefaults {
enum class Kind
{
    Bool,
    Index,
    Float,
    String,
    Number,
    Dictionary
};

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
}   // namespace SettingsDefaults
