#include "HeadlessUiHost.h"
#include "base/LogManager.h"

int HeadlessUiHost::runAlert(AlertStyle, const QString &title, const QString &text,
                             const QStringList &)
{
    LogManager::sharedInstance()->do_log_entry(title + QStringLiteral(": ") + text);
    return 0;
}
