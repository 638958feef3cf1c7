#include "MailManager.h"
#include "base/LogManager.h"
#include "base/SharedServices.h"

#include <memory>

MailManager *MailManager::sharedInstance()
{
    return SharedInstance<MailManager>::get();
}

void MailManager::resetSharedInstance()
{
    SharedInstance<MailManager>::reset();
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
