/*
 * Converts a journal between an XML property list on disk and a list of Qt maps, with PlistTree
 * doing the translation both ways. Loading tells a missing file from a damaged one, and a damaged
 * one can be renamed so that a later write does not replace it. No state is kept between calls.
 */
#include "JournalFile.h"

#include "base/PlistTree.h"
#include "datastore/MonthFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <plist/plist.h>

JournalFile::Loaded JournalFile::read(const QString &path)
{
    Loaded loaded;
    if (!QFileInfo::exists(path))
        return loaded;
    // The file exists from here on, so each early return below reports Unreadable with no entries.
    loaded.status = Status::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return loaded;
    const PlistTree::Owner root = PlistTree::fromXml(file.readAll());
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY)
        return loaded;
    for (const QVariant &entry : PlistTree::toVariant(root.get()).toList()) {
        // One element that is not a dictionary rejects the whole file, entries already gathered
        // included, so a partial journal is not returned as a full one.
        if (entry.typeId() != QMetaType::QVariantMap)
            return {Status::Unreadable, {}};
        loaded.entries.append(entry.toMap());
    }
    loaded.status = Status::Ok;
    return loaded;
}

QByteArray JournalFile::toXml(const QList<QVariantMap> &entries)
{
    // The array takes ownership of each dictionary appended, so freeing the root releases them
    // too.
    plist_t root = plist_new_array();
    for (const QVariantMap &entry : entries)
        plist_array_append_item(root, PlistTree::dictFromMap(entry));
    const QByteArray xml = PlistTree::toXml(root);
    plist_free(root);
    return xml;
}

bool JournalFile::write(const QString &path, const QList<QVariantMap> &entries, QString *reason)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *reason = QStringLiteral("cannot create the folder");
        return false;
    }
    const QByteArray xml = toXml(entries);
    if (xml.isEmpty()) {
        *reason = QStringLiteral("the journal could not be put into XML");
        return false;
    }
    return MonthFileWriter::writeFileAtomically(path, xml, reason);
}

QString JournalFile::keepAside(const QString &path, const QDateTime &now)
{
    // For 14:07:09 on 5 March 2024 the suffix is .corrupt-20240305-140709, followed by -1, -2 and
    // so on while the name is taken.
    const QString base = path + QStringLiteral(".corrupt-") +
                         now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int counter = 1; QFileInfo::exists(target); ++counter)
        target = base + QLatin1Char('-') + QString::number(counter);
    return QFile::rename(path, target) ? target : QString();
}
