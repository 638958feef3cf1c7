#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Problems met again every cycle (a month file that cannot be written, read or trusted) are
// logged when they first show, and again only after they went away and came back.
class NoticeOnce final
{
public:
    // Logs the lines unless (subject, cause) was logged already; true when it logged them.
    bool log(const QString &subject, const QString &cause, const QStringList &lines);
    // The subject's problems went away; true when any had been logged.
    bool clear(const QString &subject);

private:
    QHash<QString, QSet<QString>> logged;
};
