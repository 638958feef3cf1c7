/*
 * Turns a decoder's timeout into a mail to the configured address, and writes to the log once the
 * mail is accepted.
 */
#include "AdminMail.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "notify/MailManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

void AdminMail::decoderTimedOut(const QString &toolName, bool justWoken)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    // Just after waking, a timeout is dropped for good, not put off: nothing is kept for a later
    // mail.
    if (justWoken || !settings->boolForKey(Keys::sendAdminEmail))
        return;
    const QString body = L("ToolManager: Possible problem, a decoder has timed out whilst "
                           "fetching the weather! If you receive more of these messages please "
                           "check Nivo.") +
                         L("\n\nTool Name: ") + toolName;
    const QString address = settings->stringForKey(Keys::Email1);
    // The callback captures nothing, so it does not depend on this call's locals still existing; a
    // refused mail leaves no entry from here.
    MailManager::sharedInstance()->sendMessage(body, L("Nivo Admin Alert1"), address,
                                               [](bool accepted) {
                                                   if (accepted)
                                                       LogManager::sharedInstance()->do_log_entry(L(
                                                           "ToolManager: Admin alert sent to email "
                                                           "address 1."));
                                               });
}
