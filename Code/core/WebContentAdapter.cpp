#include "WebContentAdapter.h"
#include "SitePictures.h"
#include "datastore/NivoDataManager.h"
#include "platform/SecretStore.h"
#include "reports/Journal.h"
#include "reports/StatsManager.h"
#include "web/NivoWebGen.h"
#include "web/NivoWebGenFTP.h"
#include "web/WebKeyData.h"

WebContentAdapter::WebContentAdapter(PlaceStore placeStore, StatusText statusText, QObject *parent)
    : QObject(parent), store(std::move(placeStore)), status(std::move(statusText))
{
    NivoWebGen::sharedInstance()->setContentSource(this);
    NivoWebGenFTP::sharedInstance()->setPasswordProvider(this);
}

void WebContentAdapter::cycleFinished()
{
    NivoWebGen::sharedInstance()->checkForWebUpload(true);
}

WebContentAdapter::~WebContentAdapter()
{
    if (NivoWebGen *web = NivoWebGen::existingInstance())
        web->setContentSource(nullptr);
    if (NivoWebGenFTP *ftp = NivoWebGenFTP::existingInstance())
        ftp->setPasswordProvider(nullptr);
}

QStringList WebContentAdapter::keyStrings(int locationIndex)
{
    NivoDataManager *manager = store(locationIndex);
    if (!manager || !manager->isLocationInUse())
        return {};
    const QStringList keys = WebKeyData::keyStrings(*manager, manager->currentConditions());
    // Before the first refresh a place has no key strings: its tokens stay as they are.
    if (keys.join(QString()).isEmpty())
        return {};
    return keys;
}

std::unique_ptr<WebPictures> WebContentAdapter::graphPictures()
{
    return std::make_unique<SitePictures>(store);
}

QString WebContentAdapter::statisticsText()
{
    return StatsManager::sharedInstance()->getStatsString();
}

QString WebContentAdapter::statisticsHTML()
{
    // Made again with every reading stored; made here only before the first.
    StatsManager *stats = StatsManager::sharedInstance();
    if (stats->statsText().isEmpty())
        stats->doStats();
    return stats->statsText().toWebHtml();
}

QString WebContentAdapter::journalHTML(int locationIndex)
{
    // The notes are the person's own text, published as they wrote them.
    return Journal::sharedInstance()->generateHTMLForLocation(locationIndex);
}

void WebContentAdapter::setStatusBarText(const QString &text)
{
    status(text);
}

void WebContentAdapter::setGeneratingPages(bool)
{
    // The preferences window shows it once it exists.
}

bool WebContentAdapter::readPassword(QString *password, QString *error)
{
    return SecretStore::readPassword(QString::fromLatin1(SecretStore::ftpAccount), password, error);
}

bool WebContentAdapter::finishBeforeQuit(std::function<void()> done)
{
    NivoWebGen::sharedInstance()->finishPendingBeforeQuit();
    return NivoWebGenFTP::sharedInstance()->finishBeforeQuit(std::move(done));
}
