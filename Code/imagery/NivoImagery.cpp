/*
 * Decides when each of the three places needs a new picture, passes the request to a download
 * worker through message ports, and handles the answer. launchImageFetchers has to run first,
 * since requests travel through the ports that the workers' hello messages bring in.
 * fetchAndStoreImage then checks settings and the age of the stored picture, and handlePortMessage
 * leads an answer to imageryIsReady, which decodes, stores and redraws. The same decoded picture,
 * or a stored one, can become the desktop picture by way of a file in a temporary folder.
 */
#include "NivoImagery.h"

#include "ImageryHost.h"
#include "imageFetcherThread.h"

#include "base/MessagePort.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "datastore/NivoDataManager.h"
#include "platform/DesktopPicture.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/WebFolder.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QSaveFile>
#include <QThread>
#include <algorithm>

namespace {
// Indexed by the place's update menu setting and compared with getLastImageIndex in
// fetchAndStoreImage. The first three menu entries share the rate 3.
constexpr int update_rate[] = {3, 3, 3, 7, 11, 23, 47, 95};

QImage decodePicture(const QByteArray &data)
{
    // The reader works out the format from the bytes themselves, as there is no file name to go
    // by. Data it cannot decode, or a picture over the limit, comes back as a null image, which
    // the callers test for.
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(256);   // MB: a small file may claim a huge picture
    return reader.read();
}
}   // namespace

NivoImagery *NivoImagery::sharedInstance()
{
    return SharedInstance<NivoImagery>::get();
}

void NivoImagery::resetSharedInstance()
{
    SharedInstance<NivoImagery>::reset();
}

NivoImagery::NivoImagery(QObject *parent)
    : QObject(parent), desktop(DesktopPicture::forRunningDesktop())
{}

NivoImagery::~NivoImagery()
{
    // Both steps are needed: quit ends the thread's event loop, and wait blocks until the thread
    // is done, because destroying a QThread that still runs aborts the program. The entries are
    // null if the workers were never launched.
    for (QThread *thread : threads) {
        if (!thread)
            continue;
        thread->quit();
        thread->wait();
    }
}

void NivoImagery::setDesktopPictureSetter(std::unique_ptr<DesktopPicture> setter)
{
    desktop = std::move(setter);
}

void NivoImagery::launchImageFetchers(MessagePort *port)
{
    // threads[0] doubles as the launched mark, so a second call changes nothing, not even
    // mainPort.
    if (!port || threads[0])
        return;
    mainPort = port;
    logEntry(L("Launching imagery threads..."));
    for (int i = 0; i < workers; ++i) {
        ifPorts[size_t(i)] = nullptr;
        auto *thread = new QThread(this);
        thread->setObjectName(QStringLiteral("imagery %1").arg(i + 1));
        // Made without a parent, because an object with a parent cannot be moved to another
        // thread. The finished connection below deletes it instead.
        auto *worker = new imageFetcherThread;
        worker->moveToThread(thread);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        threads[size_t(i)] = thread;
        ifThreads[size_t(i)] = worker;
        thread->start();
        // The worker already belongs to the new thread, so this call is queued and runs in that
        // thread's event loop. Its port and network manager are therefore created there and not on
        // the main thread.
        QMetaObject::invokeMethod(worker,
                                  [worker, port] { worker->imageFetcherThreadMethod(port); });
    }
}

bool NivoImagery::handlePortMessage(const PortMessage &message)
{
    switch (message.msgid) {
    case imageFetcherThread::helloMessage:
        // Slots fill in the order the workers answer: any worker serves any place.
        for (size_t i = 0; i < ifPorts.size(); ++i) {
            if (ifPorts[i])
                continue;
            // One hello fills one slot, the first empty one. The last slot is thus filled only
            // after the others, which is why imageryThreadsRunning looks at that slot alone.
            ifPorts[i] = message.replyPort;
            if (i == ifPorts.size() - 1)
                logEntry(L("Imagery threads are running."));
            break;
        }
        return true;
    case imageFetcherThread::readyMessage:
    case imageFetcherThread::refusedMessage: {
        quint32 location = 0;
        // The size test must come before at(1). The location is read as unsigned, so a negative
        // one turns into a huge number and fails the test against 2 as well.
        if (message.components.size() < 2 ||
            !imageFetcherThread::locationOf(message.components.at(1), &location) || location > 2) {
            NSLog(QStringLiteral("***ERROR: Location out of range in "
                                 "NivoController:handlePortMessage, kIFThreadImageReady"));
            // Still true: the message was a worker's, even though nothing can be done with it.
            return true;
        }
        if (message.msgid == imageFetcherThread::readyMessage)
            imageryIsReady(message.components.at(0), int(location));
        else
            logEntry(NivoFormat::format(
                L("Imagery for location %i was refused: %@"),
                {int(location) + 1, QString::fromUtf8(message.components.at(0))}));
        return true;
    }
    default:
        return false;
    }
}

MessagePort *NivoImagery::getIFThreadPort(int locationIndex) const
{
    if (locationIndex < 0 || locationIndex >= workers)
        return nullptr;
    return ifPorts[size_t(locationIndex)];
}

void NivoImagery::fetchImageryForLocation(int locationIndex)
{
    const QString address =
        SettingsStore::sharedInstance()->stringForKey(Keys::imageryURL.ofIndex(locationIndex));
    fetchAndStoreImage(QUrl(address.trimmed()), locationIndex);
}

int NivoImagery::getImageryUpdateRate(int locationIndex)
{
    if (locationIndex < 0 || locationIndex > 2)
        return update_rate[0];
    const qint64 menu = SettingsStore::sharedInstance()->integerForKey(
        Keys::imageryUpdateMenu.ofIndex(locationIndex));
    // A stored setting outside the table is pulled to its nearest end: -1 gives entry 0, which is
    // 3, and 20 gives entry 7, which is 95.
    return update_rate[std::clamp<qint64>(menu, 0, qint64(std::size(update_rate)) - 1)];
}

void NivoImagery::fetchAndStoreImage(const QUrl &url, int locationIndex)
{
    if (locationIndex < 0 || locationIndex > 2)
        return;
    // Tested before the forced update is looked at, so a forced request for a place that is
    // switched off stays pending until the place is on.
    if (!SettingsStore::sharedInstance()->boolForKey(Keys::imageryOn.ofIndex(locationIndex)))
        return;
    NivoDataManager *data = controller ? controller->imageryDataManager(locationIndex) : nullptr;
    // noPicture is larger than any rate in the table, so a place without a stored picture, or
    // without a data manager, is due at once.
    const int last = data ? data->getLastImageIndex() : noPicture;
    // A forced update skips the age test once and is then cleared. Otherwise the age decides: with
    // menu entry 4 the rate is 11, so a newest picture at index 10 returns here and one at 11 is
    // fetched again.
    if (forcedUpdateLocation == locationIndex)
        forcedUpdateLocation = -1;
    else if (last < getImageryUpdateRate(locationIndex))
        return;
    NSLogVerbose(NivoFormat::format(
        QStringLiteral("NivoImagery: Fetching imagery for location %i."), {locationIndex}));
    // A worker that has not said hello yet has no port: the request is not delivered.
    MessagePort::send(ifPorts[size_t(locationIndex)],
                      PortMessage{imageFetcherThread::requestMessage,
                                  {url.toString(QUrl::FullyEncoded).toUtf8(),
                                   imageFetcherThread::locationBytes(locationIndex)},
                                  mainPort});
}

void NivoImagery::imageryIsReady(const QByteArray &data, int locationIndex)
{
    if (data.isEmpty() || locationIndex < 0 || locationIndex > 2)
        return;
    // Decoded before anything is stored, so an answer that is not a picture, such as an error
    // page, never reaches the data manager.
    const QImage picture = decodePicture(data);
    if (picture.isNull()) {
        logEntry(NivoFormat::format(
            L("Imagery for location %i was refused: the answer is not a picture"),
            {locationIndex + 1}));
        return;
    }
    NivoDataManager *dataManager =
        controller ? controller->imageryDataManager(locationIndex) : nullptr;
    if (!dataManager)
        return;
    // The bytes go in as they were received; the decoded image serves only the check above and the
    // desktop.
    dataManager->insertImage(data);
    NSLogVerbose(NivoFormat::format(QStringLiteral("NivoImagery: Good fetch for location %i."),
                                    {locationIndex}));
    // The menu counts places from 1, so 2 selects location index 1 and 0 matches no place.
    if (SettingsStore::sharedInstance()->integerForKey(Keys::desktopImageMenu) == locationIndex + 1)
        setDesktopPicture(picture);
    if (controller)
        controller->redrawImageViewer();
}

void NivoImagery::directSetDesktopImage(int locationIndex)
{
    NivoDataManager *dataManager =
        controller ? controller->imageryDataManager(locationIndex) : nullptr;
    QByteArray data;
    if (dataManager) {
        const int last = dataManager->getLastImageIndex();
        if (last != noPicture)
            data = dataManager->getPictureDataByIndex(last);
    }
    // No data manager, no stored picture and undecodable data all end in the substitute image. If
    // that cannot be loaded either, the desktop stays as it is.
    QImage picture = data.isEmpty() ? QImage() : decodePicture(data);
    if (picture.isNull())
        picture = QImage(NivoPaths::resourceDir() + QStringLiteral("/noimage.jpg"));
    if (!picture.isNull())
        setDesktopPicture(picture);
}

void NivoImagery::setDesktopPicture(const QImage &picture)
{
    const QString folder = webTemporaryFolder();
    if (!QDir().mkpath(folder)) {
        logError(NivoFormat::format(
            L("***Error*** Couldn't make directory for temporary picture files. Path was: %@"),
            {folder}));
        return;
    }
    // Clears out earlier pictures, which would otherwise pile up because the names differ. It runs
    // before the new file is written, or it would delete that one too.
    deleteAllFilesAt(folder);
    // A new name for every picture, so that the desktop sees a change; PNG keeps it whole.
    const QString path = folder + QStringLiteral("NivoDesktopPicture") +
                         TimeBaseManager::sharedInstance()->getCurrentTimeAsDate().toString(
                             QStringLiteral("HHmmss"));
    // QSaveFile puts the file under its final name only at commit, so a failed write leaves no
    // partial picture there. The format is given to save explicitly because the name has no
    // extension; at 09:05:07 it ends in 090507.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        logError(NivoFormat::format(
            L("***Error*** Couldn't write temporary picture file. File was: %@"), {path}));
        return;
    }
    QString error;
    if (desktop && !desktop->setPicture(path, &error))
        logError(NivoFormat::format(L("Cannot set the desktop picture: %@"), {error}));
}

void NivoImagery::deleteAllFilesAt(const QString &folder)
{
    // Goes down into subfolders and includes hidden files, but removes files only; the folders
    // themselves remain. A file that cannot be removed is passed over silently.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        QFile::remove(files.next());
}
