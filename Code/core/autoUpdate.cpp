/*
 * Fetches a property list over the network and turns it into an announcement when it names a newer
 * version. checkForUpdate tests the settings and the address, sends the request and keeps its
 * reply in running; documentArrived empties running again, so a filled running means a check is
 * under way. The version last announced lives in the settings store, which is how the check
 * remembers it after a restart.
 */
#include "autoUpdate.h"

#include "base/PlistTree.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <plist/plist.h>

namespace {
constexpr qint64 largestDocument = 256 * 1024;
}

autoUpdate::autoUpdate(QObject *parent) : QObject(parent), network(new QNetworkAccessManager(this))
{}

autoUpdate::~autoUpdate() = default;

QUrl autoUpdate::updateAddress()
{
    const QUrl url(SettingsStore::sharedInstance()->stringForKey(Keys::updateURL).trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // An announcement is shown as the project's own words: it comes over TLS, except from this
    // machine.
    const bool local = url.host() == QLatin1String("127.0.0.1") ||
                       url.host() == QLatin1String("localhost") ||
                       url.host() == QLatin1String("::1");
    if (url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && local))
        return url;
    return {};
}

void autoUpdate::checkForUpdate()
{
    if (running || !SettingsStore::sharedInstance()->boolForKey(Keys::checkUpdates))
        return;
    const QUrl url = updateAddress();
    if (url.isEmpty())
        return;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeLimitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    running = network->get(request);
    // The size is watched while the data comes in, so an oversized answer is cut off early. The
    // abort ends the reply with an error, and documentArrived then drops what had arrived.
    connect(running, &QNetworkReply::downloadProgress, running, [reply = running](qint64 received) {
        if (received > largestDocument && reply)
            reply->abort();
    });
    connect(running, &QNetworkReply::finished, this, &autoUpdate::documentArrived);
}

bool autoUpdate::readDocument(const QByteArray &bytes, int *version, QString *text)
{
    const PlistTree::Owner root = PlistTree::fromXml(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return false;
    const plist_t vers = plist_dict_get_item(root.get(), "vers");
    if (!vers)
        return false;
    const QVariant value = PlistTree::toVariant(vers);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        return false;
    *version = int(qint32(number));
    const plist_t info = plist_dict_get_item(root.get(), "versInfo");
    *text = info && plist_get_node_type(info) == PLIST_STRING
                ? PlistTree::toVariant(info).toString()
                : QStringLiteral("Version %1 of Nivostat is available.").arg(*version);
    return true;
}

void autoUpdate::documentArrived()
{
    QNetworkReply *reply = running;
    // Emptied before the signals go out, so a slot of checkFinished can start the next check at
    // once.
    running = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    int version = 0;
    QString text;
    // Every failure ends the check quietly; the next comes thirty cycles later.
    if (reply->error() == QNetworkReply::NoError &&
        readDocument(reply->readAll(), &version, &text)) {
        SettingsStore *settings = SettingsStore::sharedInstance();
        if (version > runningVersion &&
            version != settings->integerForKey(Keys::displayedUpdateVersion)) {
            // Stored before the announcement is made. With runningVersion 187, a document naming
            // 188 passes both tests once; at the next check the stored 188 stops it, and 187 or
            // less never passes.
            settings->setInteger(version, Keys::displayedUpdateVersion);
            settings->synchronize();
            Q_EMIT updateAnnounced(version, text);
        }
    }
    Q_EMIT checkFinished();
}
