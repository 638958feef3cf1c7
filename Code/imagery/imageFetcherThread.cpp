/*
 * Downloads pictures one after another on a worker thread and reports each result to the main
 * port. After the hello, requests arriving at the worker's own port are queued; startNext takes
 * them until a download is running, and finishDownload answers and calls startNext again. Size and
 * time limits are enforced by setting a flag and aborting the reply, so that finishDownload can
 * tell these refusals from network errors. current is non-null exactly while a download is under
 * way, which keeps downloads from overlapping.
 */
#include "imageFetcherThread.h"

#include "base/LogManager.h"
#include "base/MessagePort.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtEndian>
#include <atomic>
#include <cstring>

namespace {
// In milliseconds, and atomic because setTimeLimit may be called on one thread while the workers
// read the value on theirs.
std::atomic<int> downloadTimeLimit{60000};
}

// The timer is a child of this object so that moveToThread takes it along; a timer can only be
// started from the thread it belongs to.
imageFetcherThread::imageFetcherThread(QObject *parent) : QObject(parent), wholeDownload(this)
{
    wholeDownload.setSingleShot(true);
    connect(&wholeDownload, &QTimer::timeout, this, [this] {
        if (current && current->isRunning()) {
            // Set before abort, because aborting makes the reply emit finished and finishDownload
            // reads the flag.
            tooSlow = true;
            current->abort();
        }
    });
}

imageFetcherThread::~imageFetcherThread() = default;

void imageFetcherThread::setTimeLimit(int milliseconds)
{
    downloadTimeLimit = milliseconds;
}

int imageFetcherThread::timeLimit()
{
    return downloadTimeLimit;
}

QByteArray imageFetcherThread::locationBytes(qint32 location)
{
    QByteArray bytes(sizeof location, Qt::Uninitialized);
    std::memcpy(bytes.data(), &location, sizeof location);   // the machine's byte order
    return bytes;
}

bool imageFetcherThread::locationOf(const QByteArray &component, quint32 *location)
{
    if (component.size() != qsizetype(sizeof *location))
        return false;
    // Copied rather than cast, since the bytes need not be aligned for an integer. A location of
    // -1 written by locationBytes reads back here as 4294967295.
    std::memcpy(location, component.constData(), sizeof *location);
    return true;
}

void imageFetcherThread::imageFetcherThreadMethod(MessagePort *main)
{
    mainPort = main;
    network = new QNetworkAccessManager(this);
    sendHelloMessage();
}

void imageFetcherThread::sendHelloMessage()
{
    ownPort = new MessagePort(this);
    // Connected before the hello goes out, so the main side cannot learn of the port while nobody
    // is listening to it.
    connect(ownPort, &MessagePort::messageReceived, this, &imageFetcherThread::handlePortMessage);
    MessagePort::send(mainPort, PortMessage{helloMessage, {}, ownPort});
}

void imageFetcherThread::handlePortMessage(const PortMessage &message)
{
    // A message of another kind or with too few parts is dropped without an answer.
    if (message.msgid != requestMessage || message.components.size() < 2)
        return;
    waiting.enqueue(message);
    if (!current)
        startNext();
}

void imageFetcherThread::startNext()
{
    // Loops only past refused addresses: once a download has started, current is set and the rest
    // of the queue waits for finishDownload.
    while (!current && !waiting.isEmpty()) {
        const PortMessage message = waiting.dequeue();
        // Has to be set before the address is checked, because refuse sends it along with the
        // reason.
        currentLocation = message.components.at(1);
        const QUrl url(QString::fromUtf8(message.components.at(0)));
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            refuse(QStringLiteral("not an http or https address"));
            continue;
        }
        QNetworkRequest request(url);
        request.setTransferTimeout(downloadTimeLimit);
        // Redirects are followed, but not from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        tooLarge = false;
        tooSlow = false;
        QNetworkReply *reply = network->get(request);
        current = reply;
        wholeDownload.start(downloadTimeLimit);
        // A picture is refused as soon as it is known to be too large, not once it is all in.
        const auto refuseWhenTooLarge = [this, reply](qint64 size) {
            // Exactly 5242880 bytes still pass. A reply without a length header yields 0 here and
            // is caught by the progress signal instead. The flag keeps a second signal from
            // aborting again.
            if (size > largestPicture && !tooLarge && reply->isRunning()) {
                tooLarge = true;
                reply->abort();
            }
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, [reply, refuseWhenTooLarge] {
            refuseWhenTooLarge(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [refuseWhenTooLarge](qint64 received, qint64) { refuseWhenTooLarge(received); });
        connect(reply, &QNetworkReply::finished, this, &imageFetcherThread::finishDownload);
    }
}

void imageFetcherThread::finishDownload()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != current)
        return;
    // Cleared before any answer is sent, as startNext at the end does nothing while current is
    // set. The reply is deleted later because this code runs inside its own signal.
    current = nullptr;
    wholeDownload.stop();
    reply->deleteLater();
    const QByteArray data = tooLarge || tooSlow ? QByteArray() : reply->readAll();
    // The two flags are tested before the reply's error, since an aborted reply also reports an
    // error and would otherwise end without a refusal.
    if (tooLarge) {
        refuse(QStringLiteral("the picture is larger than %1 MB").arg(largestPicture >> 20));
    } else if (tooSlow) {
        // The division is done in floating point so that short limits stay readable: 60000 gives
        // 60 and 1500 gives 1.5.
        refuse(QStringLiteral("the download took longer than %1 seconds")
                   .arg(downloadTimeLimit / 1000.0, 0, 'g', 3));
    } else if (reply->error() != QNetworkReply::NoError) {
        // A failed download gives no answer: nothing is stored, the next cycle asks again.
        NSLogVerbose(
            QStringLiteral("imageFetcherThread: %1: %2")
                .arg(reply->url().toDisplayString(QUrl::RemoveUserInfo), reply->errorString()));
        NSLogVerbose(QStringLiteral("***ERROR: imageFetcherThread - image data is 0***"));
    } else if (data.isEmpty()) {
        NSLogVerbose(QStringLiteral("***ERROR: imageFetcherThread - image data is 0***"));
    } else {
        MessagePort::send(mainPort, PortMessage{readyMessage, {data, currentLocation}, ownPort});
    }
    startNext();
}

void imageFetcherThread::refuse(const QString &reason)
{
    MessagePort::send(mainPort,
                      PortMessage{refusedMessage, {reason.toUtf8(), currentLocation}, ownPort});
}
