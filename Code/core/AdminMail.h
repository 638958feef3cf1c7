#pragma once
#include <QString>

// The administrative mails that tell the first e-mail address about trouble nobody watched:
// sent only when sendAdminEmail is set, and not while the machine has just woken.
class AdminMail final
{
public:
    static void decoderTimedOut(const QString &toolName, bool justWoken);
};
