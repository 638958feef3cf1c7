/*
 * Stores the rule records as an XML property list and reads them back, with PlistTree converting
 * in both directions. read tells a missing file from one that is there but has the wrong shape,
 * and keepAside can move such a file out of the way. For writing, toXml blanks the characters XML
 * cannot hold and serialises the list; write touches the file only once that text exists.
 */
#include "RulesFile.h"
#include "base/PlistTree.h"
#include "datastore/MonthFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <plist/plist.h>

namespace {
// XML 1.0 has no place for most control characters: written as they are, the file would not
// read back. They become blanks; tabs and line breaks stay.
QVariant writable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString text = value.toString();
        for (QChar &c : text) {
            const char16_t u = c.unicode();
            if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xfffe || u == 0xffff)
                c = QLatin1Char(' ');
        }
        return text;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        // Values are cleaned at every depth, since a record may hold maps and lists of its own.
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = writable(it.value());
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &item : list)
            item = writable(item);
        return list;
    }
    default:
        return value;
    }
}
}   // namespace

RulesFile::Contents RulesFile::read(const QString &path)
{
    Contents contents;
    if (!QFileInfo::exists(path))
        return contents;
    // Set before the first attempt, so each early return below reports Unreadable; Ok is set only
    // after the last record has passed.
    contents.status = Status::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return contents;
    const PlistTree::Owner root = PlistTree::fromXml(file.readAll());
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY)
        return contents;
    const QVariantList records = PlistTree::toVariant(root.get()).toList();
    for (const QVariant &record : records) {
        if (record.typeId() != QMetaType::QVariantMap) {
            // One entry that is no dictionary rejects the whole file, and the records gathered so
            // far go too, so Unreadable comes with an empty list.
            contents.rules.clear();
            return contents;
        }
        contents.rules.append(record.toMap());
    }
    contents.status = Status::Ok;
    return contents;
}

QByteArray RulesFile::toXml(const QList<QVariantMap> &rules)
{
    QVariantList records;
    records.reserve(rules.size());
    for (const QVariantMap &rule : rules)
        records.append(writable(rule));
    plist_t root = PlistTree::fromVariant(records);
    const QByteArray xml = PlistTree::toXml(root);
    // The tree is a raw plist_t here, unlike the Owner in read, so it has to be freed by hand once
    // the text is made.
    plist_free(root);
    return xml;
}

bool RulesFile::write(const QString &path, const QList<QVariantMap> &rules, QString *reason)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (reason)
            *reason = QStringLiteral("the folder could not be made");
        return false;
    }
    const QByteArray xml = toXml(rules);
    if (xml.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("the rules could not be put into XML");
        return false;
    }
    return MonthFileWriter::writeFileAtomically(path, xml, reason);
}

QString RulesFile::keepAside(const QString &path, const QDateTime &now)
{
    const QString base = path + QStringLiteral(".unreadable-") +
                         now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // With the base name taken this tries base-1, then base-2, until a name is free.
    for (int counter = 1; QFileInfo::exists(target); ++counter)
        target = base + QLatin1Char('-') + QString::number(counter);
    // QFile::rename does not overwrite an existing file; on failure the old file stays where it
    // was.
    return QFile::rename(path, target) ? target : QString();
}
