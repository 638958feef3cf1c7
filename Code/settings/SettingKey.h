#pragma once
#include <QLatin1StringView>
#include <QString>
#include <cstring>

// The kind of value a settings key holds; the store's readers and writers are chosen by it.
enum class SettingKind
{
    Bool,
    Index,
    Float,
    String,
    Number,
    Dictionary
};

// A settings key of the table, carrying the kind of its value, so a key is read with the
// reader of its kind and a misspelt key does not compile. An empty key (a place number out of
// range) reads as unknown.
template <SettingKind K> struct SettingKey
{
    static constexpr SettingKind kind = K;
    const char *name = nullptr;

    constexpr bool isValid() const { return name != nullptr; }
    QString string() const { return name ? QString::fromLatin1(name) : QString(); }
};

using BoolKey = SettingKey<SettingKind::Bool>;
using IndexKey = SettingKey<SettingKind::Index>;
using FloatKey = SettingKey<SettingKind::Float>;
using StringKey = SettingKey<SettingKind::String>;
using NumberSettingKey = SettingKey<SettingKind::Number>;
using DictionaryKey = SettingKey<SettingKind::Dictionary>;

// Any key of the table, whatever its kind (for operations that take every kind alike).
struct AnySettingKey
{
    const char *name = nullptr;
    SettingKind kind = SettingKind::String;

    constexpr AnySettingKey() = default;
    constexpr AnySettingKey(const char *keyName, SettingKind keyKind) : name(keyName), kind(keyKind)
    {}
    template <SettingKind K>
    constexpr AnySettingKey(SettingKey<K> key) : name(key.name), kind(K)   // NOLINT: implicit
    {}

    constexpr bool isValid() const { return name != nullptr; }
    QString string() const { return name ? QString::fromLatin1(name) : QString(); }
};

inline bool operator==(const QString &name, AnySettingKey key)
{
    return key.name && name == QLatin1StringView(key.name);
}

template <SettingKind K> inline bool operator==(const QString &name, SettingKey<K> key)
{
    return name == AnySettingKey(key);
}

// The keys of one setting that exists once per place (numbered 1-3) or per set (1-N).
// Settings number the places 1-3 while the program indexes them 0-2; each accessor says which
// it takes, so the two never mix. Out of range gives an empty key.
template <typename KeyType, int N = 3> struct SettingKeyFamily
{
    KeyType keys[N];

    constexpr KeyType ofNumber(int number) const
    {
        return number >= 1 && number <= N ? keys[number - 1] : KeyType{};
    }
    constexpr KeyType ofIndex(int index) const { return ofNumber(index + 1); }
    static constexpr int size() { return N; }
};

// The three components (0-1) of a colour setting.
struct ColourKeys
{
    FloatKey red;
    FloatKey green;
    FloatKey blue;
};

// An entry of a dictionary key, stored as "key/entry" ("windowPositions3/tempWinPos").
struct SettingEntry
{
    DictionaryKey dictionary;
    QString entry;

    QString string() const { return dictionary.string() + u'/' + entry; }
};
