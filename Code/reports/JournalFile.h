#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// A place's journal file: an XML property list whose root is an array of entry dictionaries,
// newest first, written whole and atomically with the keys in ascending order.
class JournalFile final
{
public:
    JournalFile() = delete;

    enum class Status
    {
        Ok,
        Missing,
        Unreadable,   // there is a file, but not one a journal can be read from
    };
    struct Loaded
    {
        Status status = Status::Missing;
        QList<QVariantMap> entries;
    };

    static Loaded read(const QString &path);
    static QByteArray toXml(const QList<QVariantMap> &entries);
    // Creates the folder when needed; on failure reason says why.
    static bool write(const QString &path, const QList<QVariantMap> &entries, QString *reason);
    // Renames an unreadable journal to "<path>.corrupt-<yyyyMMdd-HHmmss>" (a counter added when
    // that name is taken); the new path, or empty when it could not be renamed.
    static QString keepAside(const QString &path, const QDateTime &now);
};
