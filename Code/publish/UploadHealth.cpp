/*
 * Turns the outcomes of many uploads into few log lines. failed() remembers the last cause and
 * worked() clears it, so a cause is logged again only after a success or a different cause.
 */
#include "UploadHealth.h"
#include "base/LogManager.h"

void UploadHealth::failed(const QString &cause)
{
    if (cause == lastCause)
        return;
    lastCause = cause;
    logWarning(QStringLiteral("%1: the reading was not uploaded: %2. The next reading is tried "
                              "as it comes.")
                   .arg(service, cause));
}

void UploadHealth::worked()
{
    if (!lastCause.isEmpty() || !everWorked)
        logEntry(lastCause.isEmpty() ? QStringLiteral("%1: readings are uploaded.").arg(service)
                                     : QStringLiteral("%1: uploads work again.").arg(service));
    lastCause.clear();
    everWorked = true;
}
