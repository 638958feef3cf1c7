#pragma once
#include "base/MessagePort.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <array>
#include <memory>

class DesktopPicture;
class ImageryHost;
class MessagePort;
class QThread;
class imageFetcherThread;

// The imagery schedule of the three places: asks a download worker for a place's picture when
// its newest stored one is old enough, stores what arrives with the place's samples and, when
// asked to, makes it the desktop picture. Everything here runs on the main thread; the workers
// are reached only through port messages.
class NivoImagery final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NivoImagery)
public:
    static constexpr int workers = 3;
    static constexpr int noPicture = 10000;   // getLastImageIndex: none in the last day

    static NivoImagery *sharedInstance();
    static void resetSharedInstance();
    explicit NivoImagery(QObject *parent = nullptr);
    ~NivoImagery() override;   // stops the workers

    void setMyController(ImageryHost *host) { controller = host; }
    // Tests put a recording desktop here; the default is the running desktop's.
    void setDesktopPictureSetter(std::unique_ptr<DesktopPicture> setter);

    // Starts the three workers; each says hello to mainPort.
    void launchImageFetchers(MessagePort *mainPort);
    // The workers' messages (hello, picture, refusal) as the main port receives them; false
    // for a message that is not theirs.
    bool handlePortMessage(const PortMessage &message);
    bool imageryThreadsRunning() const { return ifPorts[workers - 1] != nullptr; }
    MessagePort *getIFThreadPort(int locationIndex) const;

    void fetchImageryForLocation(int locationIndex);
    void fetchAndStoreImage(const QUrl &url, int locationIndex);
    static int getImageryUpdateRate(int locationIndex);
    void imageryIsReady(const QByteArray &data, int locationIndex);
    void setImageryUpdateInProgress(int locationIndex) { forcedUpdateLocation = locationIndex; }
    void directSetDesktopImage(int locationIndex);
    void setDesktopPicture(const QImage &picture);
    static void deleteAllFilesAt(const QString &folder);

private:
    ImageryHost *controller = nullptr;   // not owned
    int forcedUpdateLocation = 0;        // the first check of location 1 fetches at once
    QPointer<MessagePort> mainPort;
    std::array<QPointer<MessagePort>, workers> ifPorts;
    std::array<QThread *, workers> threads{};                // children
    std::array<imageFetcherThread *, workers> ifThreads{};   // live on their threads
    std::unique_ptr<DesktopPicture> desktop;
};
