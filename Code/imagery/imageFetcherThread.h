#pragma once
#include "base/PortMessage.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>

class MessagePort;
class QNetworkAccessManager;
class QNetworkReply;

// One imagery download worker. It lives on a thread of its own, says hello to the main port
// from a port of its own, and downloads the pictures asked of it one at a time, in the order
// asked, answering each with the picture's bytes (or, for a refused answer, the reason).
class imageFetcherThread final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(imageFetcherThread)
public:
    static constexpr int helloMessage = 110;
    static constexpr int requestMessage = 111;   // 0: address (UTF-8), 1: location (4 bytes)
    static constexpr int readyMessage = 112;     // 0: picture bytes, 1: location as asked
    static constexpr int refusedMessage = 113;   // 0: the reason (UTF-8), 1: location as asked
    static constexpr qint64 largestPicture = 5 * 1024 * 1024;

    explicit imageFetcherThread(QObject *parent = nullptr);
    ~imageFetcherThread() override;

    // Runs on the worker's thread: makes the worker's port and says hello from it.
    void imageFetcherThreadMethod(MessagePort *mainPort);

    // The longest a download may take, for all workers (tests shorten it).
    static void setTimeLimit(int milliseconds);
    static int timeLimit();

    static QByteArray locationBytes(qint32 location);
    // The location of a message component; false when it is not 4 bytes.
    static bool locationOf(const QByteArray &component, quint32 *location);

private:
    void sendHelloMessage();
    void handlePortMessage(const PortMessage &message);
    void startNext();
    void finishDownload();
    void refuse(const QString &reason);

    QPointer<MessagePort> mainPort;
    MessagePort *ownPort = nullptr;             // child
    QNetworkAccessManager *network = nullptr;   // child, made on the worker's thread
    QQueue<PortMessage> waiting;
    QNetworkReply *current = nullptr;   // child of network
    QByteArray currentLocation;
    bool tooLarge = false;
    bool tooSlow = false;
    // The time limit counts the whole download: a server that sends a byte now and then
    // never trips the network's own limit, which waits only for silence.
    QTimer wholeDownload;
};
