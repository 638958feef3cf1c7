/*
 * Turns an alert into one log entry, "title: text", with a priority that follows the alert style.
 */
#include "HeadlessUiHost.h"
#include "base/LogManager.h"

int HeadlessUiHost::runAlert(AlertStyle style, const QString &title, const QString &text,
                             const QStringList &)
{
    const LogPriority priority = style == AlertStyle::Critical  ? LogPriority::Error
                                 : style == AlertStyle::Warning ? LogPriority::Warning
                                                                : LogPriority::Info;
    LogManager::sharedInstance()->do_log_entry(title + QStringLiteral(": ") + text, priority);
    // Nobody can press a button, so the answer is index 0 whatever was offered.
    return 0;
}
