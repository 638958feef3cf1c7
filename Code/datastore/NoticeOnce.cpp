/*
 * Keeps the causes already logged for each subject, so a repeat stays silent until clear drops all
 * of that subject's causes together.
 */
#include "NoticeOnce.h"

#include "base/LogManager.h"

bool NoticeOnce::log(const QString &subject, const QString &cause, const QStringList &lines)
{
    QSet<QString> &causes = logged[subject];
    if (causes.contains(cause))
        return false;
    causes.insert(cause);
    for (const QString &line : lines)
        LogManager::sharedInstance()->do_log_entry(line);
    return true;
}

bool NoticeOnce::clear(const QString &subject)
{
    return logged.remove(subject);
}
