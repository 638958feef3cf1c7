#pragma once
#include <QByteArray>
#include <QList>
#include <QVariant>
#include <memory>

using plist_t = void *;

// Conversions between libplist trees and Qt values, and ownership of a tree.
class PlistTree final
{
public:
    PlistTree() = delete;

    struct Deleter
    {
        void operator()(void *node) const;
    };
    using Owner = std::unique_ptr<void, Deleter>;

    // A tree from XML property-list bytes; empty when the bytes do not parse.
    static Owner fromXml(const QByteArray &bytes);
    // XML text of a tree; empty when libplist cannot write it.
    static QByteArray toXml(plist_t node);

    // Integers become qint64, reals double, strings QString, data QByteArray, dates QDateTime,
    // arrays QVariantList, dictionaries QVariantMap.
    static QVariant toVariant(plist_t node);
    // The reverse; dictionary keys are inserted in ascending order (by UTF-8 bytes), so the
    // XML is in the platform's standard form. Values of other types are written as strings.
    static plist_t fromVariant(const QVariant &value);
    // A dictionary from keys and values, keys in ascending order.
    static plist_t dictFromMap(const QVariantMap &map);
    // The keys of a map in ascending order of their UTF-8 bytes.
    static QList<QByteArray> sortedKeys(const QVariantMap &map);
};
