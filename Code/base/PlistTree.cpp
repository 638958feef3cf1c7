/*
 * Turns property-list XML into Qt values and back by way of libplist trees. Reading goes through
 * fromXml, then toVariant, which recurses into arrays and dictionaries; writing goes through
 * fromVariant, which calls dictFromMap for maps, and then toXml. Owner frees a whole tree from its
 * root, so nodes inside it must not be freed separately, whereas fromVariant and dictFromMap
 * return a bare node that the caller must free or hand to a parent. The state kept between calls
 * is the C locale and each thread's key table.
 */
#include "PlistTree.h"

#include "NivoTime.h"

#include <QDateTime>
#include <QHash>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <plist/plist.h>

namespace {

// libplist reads and writes reals with the C library's number functions, which follow the
// process locale (a decimal comma in many); the files always use the C form.
class CNumericScope final
{
    Q_DISABLE_COPY_MOVE(CNumericScope)
public:
    CNumericScope()
    {
        // uselocale changes the calling thread only, so other threads keep their number format.
        // The C locale is made once and lives as long as the process; if that fails, previous
        // stays null and the destructor restores nothing.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (cLocale)
            previous = uselocale(cLocale);
    }
    ~CNumericScope()
    {
        if (previous)
            uselocale(previous);
    }

private:
    locale_t previous = locale_t(nullptr);
};

}   // namespace

void PlistTree::Deleter::operator()(void *node) const
{
    if (node)
        plist_free(node);
}

PlistTree::Owner PlistTree::fromXml(const QByteArray &bytes)
{
    // libplist takes a 32-bit length, so a larger input would be cut short by the cast.
    if (bytes.isEmpty() || bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return {};
    const CNumericScope numbers;
    plist_t root = nullptr;
    plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    // root stays null when parsing fails, which gives an empty Owner.
    return Owner(root);
}

QByteArray PlistTree::toXml(plist_t node)
{
    char *xml = nullptr;
    uint32_t length = 0;
    const CNumericScope numbers;
    plist_to_xml(node, &xml, &length);
    if (!xml)
        return {};
    // Copied first, because the buffer is libplist's and goes back through its own release
    // function.
    QByteArray result(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return result;
}

namespace {
// A month file repeats a dozen keys in each of its thousands of dictionaries: each distinct key
// is made once per thread and shared (Qt's strings are implicitly shared and never changed here).
QString sharedKey(const char *key)
{
    thread_local QHash<QByteArray, QString> keys;
    // The lookup borrows the caller's bytes without copying them; the insert below makes its own
    // copy, since toVariant frees the key right afterwards.
    const QByteArray bytes = QByteArray::fromRawData(key, qsizetype(std::strlen(key)));
    const auto found = keys.constFind(bytes);
    if (found != keys.constEnd())
        return *found;
    QString made = QString::fromUtf8(bytes);
    if (keys.size() < 256)   // a file of ever new keys must not make the table grow without end
        keys.insert(QByteArray(key), made);
    return made;
}
}   // namespace

QVariant PlistTree::toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return qint64(value);   // libplist keeps negative integers in two's complement
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *data = plist_get_data_ptr(node, &length);
        return QByteArray(data, qsizetype(length));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Property-list dates count from 2001 like the program's instants, so no offset is added
        // here.
        return NivoTime::toDateTime(double(seconds) + double(microseconds) / 1e6);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        // Each key is allocated by libplist and freed here; the value stays part of the tree. A
        // null key marks the end.
        while (iterator) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!key)
                break;
            map.insert(sharedKey(key), toVariant(value));
            free(key);
        }
        free(iterator);
        return map;
    }
    // A UID becomes a plain integer, so writing it back through fromVariant gives an integer node,
    // not a UID.
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return qint64(value);
    }
    default:
        // Node types without a case give an invalid QVariant.
        return {};
    }
}

// The map orders its keys by UTF-16 units, which differs from byte order outside the basic plane:
// U+10000 sorts before U+FFFD in UTF-16 but after it in UTF-8.
QList<QByteArray> PlistTree::sortedKeys(const QVariantMap &map)
{
    QList<QByteArray> keys;
    keys.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        keys.append(it.key().toUtf8());
    std::sort(keys.begin(), keys.end());
    return keys;
}

plist_t PlistTree::dictFromMap(const QVariantMap &map)
{
    plist_t dict = plist_new_dict();
    // A sample dictionary's keys are all ASCII, where UTF-16 order (the map's) is byte order.
    bool ascii = true;
    for (auto it = map.constBegin(); ascii && it != map.constEnd(); ++it) {
        for (const QChar c : it.key())
            ascii = ascii && c.unicode() < 0x80;
    }
    if (ascii) {
        // Short keys (all of a sample's) go through a stack buffer rather than a QByteArray
        // each: a month has some forty thousand of them.
        char name[64];
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QString &key = it.key();
            // The buffer holds 63 characters and the final zero, so a key of 64 or more takes the
            // other way. Latin-1 conversion is exact because the keys are ASCII here.
            if (key.size() >= qsizetype(sizeof name)) {
                plist_dict_set_item(dict, key.toLatin1().constData(), fromVariant(it.value()));
                continue;
            }
            for (qsizetype i = 0; i < key.size(); ++i)
                name[i] = char(key.at(i).unicode());
            name[key.size()] = '\0';
            plist_dict_set_item(dict, name, fromVariant(it.value()));
        }
        return dict;
    }
    for (const QByteArray &key : sortedKeys(map))
        plist_dict_set_item(dict, key.constData(), fromVariant(map.value(QString::fromUtf8(key))));
    return dict;
}

plist_t PlistTree::fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        // floor keeps the fraction from being negative for dates before 2001: -0.25 s becomes -1 s
        // and 750000 microseconds.
        const double seconds = NivoTime::fromDateTime(value.toDateTime());
        const double whole = std::floor(seconds);
        return plist_new_date(int32_t(whole), int32_t(std::lround((seconds - whole) * 1e6)));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        const QVariantList list = value.toList();
        // The array takes over each appended node, as a dictionary does with its values, so only
        // the outermost node needs an owner.
        for (const QVariant &item : list)
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap:
        return dictFromMap(value.toMap());
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}
