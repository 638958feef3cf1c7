/*
 * Sends a listing request as one e-mail and returns the alert that reports how it went. An address
 * that is too short is refused before settings or mail are touched; after that the result of
 * deliverMessage() alone picks the outcome.
 */
#include "WebDirectorySubmission.h"
#include "base/Localization.h"
#include "notify/MailManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

WebDirectorySubmission::Outcome WebDirectorySubmission::webDirectoryOK(const QString &url,
                                                                       const QString &notes)
{
    if (url.size() <= 7)
        return {false, L("Invalid URL"),
                L("Please enter the URL to your Nivo web pages and try again.")};
    const QString to = SettingsStore::sharedInstance()->stringForKey(Keys::webDirectoryAddress);
    // The body is the address with the notes joined straight on, so a separator has to come at the
    // start of the notes.
    if (MailManager::sharedInstance()->deliverMessage(url + notes, L("webDirectory entry"), to))
        return {true, L("Data Sent"),
                L("Thank you for sending your web page information to Osmerk. Your entry will "
                  "be reviewed and then added to the listing.")};
    return {false, L("Email failure"),
            L("Nivo could not send your web page information to Osmerk. Please check your email "
              "SMTP server settings either in the Internet Preferences (10.2) or mail.app (10.3) "
              "and then try again.")};
}
