/*
 * Passes an entry to logEntry only if its switch reads true, checked afresh at each call.
 */
#include "SwitchedLog.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "base/LogManager.h"

void logSMSEntry(const QString &text)
{
    if (SettingsStore::sharedInstance()->boolForKey(Keys::SMSLog))
        logEntry(text);
}

void logWebEntry(const QString &text)
{
    if (SettingsStore::sharedInstance()->boolForKey(Keys::FTPLog))
        logEntry(text);
}
