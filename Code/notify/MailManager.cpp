#include "MailManager.h"
#include "core/LogManager.h"

#include <memory>

namespace {
std::unique_ptr<MailManager> &sharedMail()
{
    static std::unique_ptr<MailManager> mail;
    return mail;
}
}   // namespace

MailManager *MailManager::sharedInstance()
{
    auto &mail = sharedMail();
    if (!mail)
        mail = std::make_unique<MailManager>();
    return mail.get();
}

void MailManager::resetSharedInstance()
{
    sharedMail().reset();
}

MailManager::MailManager(QObject *parent) : QObject(parent) {}

bool MailManager::deliverMessage(const QString &body, const QString &subject, const QString &to)
{
    Q_UNUSED(body)
    NSLog(QStringLiteral("MailManager: no mail transport is set up; the message \"%1\" to '%2' "
                         "was not sent.")
              .arg(subject, to));
    Q_EMIT deliveryFailed(subject, to);
    return false;
}
