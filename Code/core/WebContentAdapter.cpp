#include "WebContentAdapter.h"
#include "NivoController.h"
#include "WeatherFetchCycle.h"
#include "datastore/NivoDataManager.h"
#include "platform/SecretStore.h"
#include "presentation/GraphSamples.h"
#include "presentation/WebGraph.h"
#include "reports/Journal.h"
#include "reports/StatsManager.h"
#include "web/NivoWebGen.h"
#include "web/NivoWebGenFTP.h"

WebContentAdapter::WebContentAdapter(NivoController *owner, QObject *parent)
    : QObject(parent), controller(owner)
{
    NivoWebGen::sharedInstance()->setContentSource(this);
    NivoWebGenFTP::sharedInstance()->setPasswordProvider(this);
    connect(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished, this,
            [] { NivoWebGen::sharedInstance()->checkForWebUpload(true); });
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
    NivoDataManager *manager = controller->get_Nivodatamanager(locationIndex);
    if (!manager)
        return {};
    manager->generateWebKeyData();
    QStringList keys;
    for (int index = 0; index < 10; ++index)
        keys.append(manager->getDataAsString(index));
    // Before the first refresh a place has no key strings: its tokens stay as they are.
    if (keys.join(QString()).isEmpty())
        return {};
    return keys;
}

QByteArray WebContentAdapter::graphJPEG(DataSelector selector, int locationIndex)
{
    if (!webSamples)
        webSamples = std::make_unique<GraphSamples>(
            [this](int place) { return controller->get_Nivodatamanager(place); });
    webSamples->invalidate();   // the pages show the newest readings
    return WebGraph::webGraphViewDraw(webSamples.get(), selector, locationIndex);
}

QString WebContentAdapter::statisticsText()
{
    return StatsManager::sharedInstance()->getStatsString();
}

QString WebContentAdapter::journalHTML(int locationIndex)
{
    // The notes are the person's own text, published as they wrote them.
    return Journal::sharedInstance()->generateHTMLForLocation(locationIndex);
}

void WebContentAdapter::setStatusBarText(const QString &text)
{
    controller->setStatusBarText(text);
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
