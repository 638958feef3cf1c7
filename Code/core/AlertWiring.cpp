/*
 * Gives the alerts their outside actions: mail and files go to shared services, text messages
 * leave as a signal, and questions about a place go to the two functions given at construction.
 * Both functions must be set, since calling an empty std::function throws.
 */
#include "AlertWiring.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "notify/MailManager.h"
#include "platform/Workspace.h"

#include <QMetaMethod>

AlertWiring::AlertWiring(PlaceStore placeStore, PlaceConditions placeConditions, QObject *parent)
    : QObject(parent), store(std::move(placeStore)), conditions(std::move(placeConditions))
{}

bool AlertWiring::sendMail(const QString &body, const QString &subject, const QString &to,
                           std::function<void(bool accepted)> sent)
{
    return MailManager::sharedInstance()->sendMessage(body, subject, to, std::move(sent));
}

void AlertWiring::sendSMS(const QString &text)
{
    // With no receiver connected, the signal would vanish unnoticed; the check turns that into a
    // logged error holding the text.
    if (!isSignalConnected(QMetaMethod::fromSignal(&AlertWiring::smsRequested))) {
        logError(QStringLiteral("No modem is set up; the text message was not sent: %1").arg(text));
        return;
    }
    Q_EMIT smsRequested(text);
}

void AlertWiring::openItem(const QString &path)
{
    // Only Failed is logged as an error; a missing desktop is an ordinary entry, as nothing can be
    // opened there.
    switch (Workspace::sharedWorkspace()->openFile(path)) {
    case Workspace::Outcome::Started:
        logEntry(NivoFormat::format(L("Started %@."), {path}));
        break;
    case Workspace::Outcome::Opened:
        logEntry(NivoFormat::format(L("Opened %@."), {path}));
        break;
    case Workspace::Outcome::NoDesktop:
        logEntry(NivoFormat::format(L("No desktop to open %@ on; it was not opened."), {path}));
        break;
    case Workspace::Outcome::Failed:
        logError(NivoFormat::format(L("Could not open %@."), {path}));
        break;
    }
}

NivoDataManager *AlertWiring::alertDataManager(int locationIndex) const
{
    return store(locationIndex);
}

QString AlertWiring::currentConditions(int locationIndex) const
{
    return conditions(locationIndex);
}
