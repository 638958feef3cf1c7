#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// The rules file: an XML property list whose root is the array of rule records, written whole
// through libplist with dictionary keys in ascending order.
class RulesFile final
{
public:
    RulesFile() = delete;

    enum class Status
    {
        Ok,
        Missing,
        Unreadable,   // there, but not a list of rule records (or not readable at all)
    };
    struct Contents
    {
        Status status = Status::Missing;
        QList<QVariantMap> rules;
    };

    static Contents read(const QString &path);
    static QByteArray toXml(const QList<QVariantMap> &rules);
    // Replaces the file whole and durably; reason (optional) says why it failed.
    static bool write(const QString &path, const QList<QVariantMap> &rules,
                      QString *reason = nullptr);
    // Renames a file that cannot be read to "<path>.unreadable-<yyyyMMdd-HHmmss>" of the time
    // given (a counter added when that name is taken); the new path, or empty on failure.
    static QString keepAside(const QString &path, const QDateTime &now);
};
