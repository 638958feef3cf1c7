#include "DataStoreTestProfile.h"
#include "FakeDesktopPicture.h"
#include "ImageryPlaces.h"
#include "LoopbackHttpServer.h"

#include "base/LogManager.h"
#include "base/MessagePort.h"
#include "base/NivoPaths.h"
#include "datastore/NivoDataManager.h"
#include "imagery/ImageryHost.h"
#include "imagery/NivoImagery.h"
#include "imagery/imageFetcherThread.h"
#include "settings/SettingsStore.h"
#include "settings/WebFolder.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <memory>

namespace {
QByteArray picture(QColor colour, const char *format = "PNG")
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The worker slots filled with ports of the test, which keep what they are sent.
struct RecordingWorkers
{
    explicit RecordingWorkers(NivoImagery *imagery)
    {
        for (MessagePort &port : ports) {
            QObject::connect(&port, &MessagePort::messageReceived,
                             [this](const PortMessage &message) { received.append(message); });
            imagery->handlePortMessage(PortMessage{imageFetcherThread::helloMessage, {}, &port});
        }
    }
    std::array<MessagePort, 3> ports;
    QList<PortMessage> received;
};

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}
}   // namespace

class tst_NivoImagery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void updateRates_data();
    void updateRates();
    void schedule_data();
    void schedule();
    void changedAddressFetchesAtOnce();
    void downloads_data();
    void downloads();
    void aSlowServerDoesNotStopTheWorker();
    void aTricklingServerIsGivenUpOnAtTheLimit();
    void locationOutOfRangeStoresNothing();
    void desktopPictureFollowsItsPlace();
    void desktopPictureWithoutAStoredPicture();

private:
    std::unique_ptr<DataStoreTestProfile> profile;
};

void tst_NivoImagery::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    NivoPaths::setResourceDir(QStringLiteral(NIVO_RESOURCES_DIR));
    settings()->setObject(profile->path(QStringLiteral("web")), QStringLiteral("webPath"));
    // The profile switches the pictures off; these tests serve them on loopback.
    for (const char *key : {"imageryOn1", "imageryOn2", "imageryOn3"})
        settings()->setObject(QStringLiteral("1"), QString::fromLatin1(key));
    imageFetcherThread::setTimeLimit(60000);
}

void tst_NivoImagery::cleanup()
{
    NivoImagery::resetSharedInstance();
    profile.reset();
}

void tst_NivoImagery::updateRates_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<int>("samples");
    QTest::newRow("first") << 0 << 3;
    QTest::newRow("hourly") << 3 << 7;
    QTest::newRow("default") << 5 << 23;
    QTest::newRow("last") << 7 << 95;
    QTest::newRow("beyond the table") << 12 << 95;
}

void tst_NivoImagery::updateRates()
{
    QFETCH(int, menu);
    QFETCH(int, samples);
    settings()->setInteger(menu, QStringLiteral("imageryUpdateMenu2"));
    QCOMPARE(NivoImagery::getImageryUpdateRate(1), samples);
    QCOMPARE(NivoImagery::getImageryUpdateRate(7), 3);   // out of range: the first entry
}

void tst_NivoImagery::schedule_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("storedAgo");   // samples; -1 none in the last day
    QTest::addColumn<bool>("forced");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("22 samples old at rate 23") << true << 22 << false << false;
    QTest::newRow("23 samples old at rate 23") << true << 23 << false << true;
    QTest::newRow("none stored") << true << -1 << false << true;
    QTest::newRow("fresh but forced") << true << 0 << true << true;
    QTest::newRow("switched off") << false << -1 << false << false;
    QTest::newRow("switched off and forced") << false << -1 << true << false;
}

void tst_NivoImagery::schedule()
{
    QFETCH(bool, on);
    QFETCH(int, storedAgo);
    QFETCH(bool, forced);
    QFETCH(bool, fetched);
    settings()->setInteger(5, QStringLiteral("imageryUpdateMenu3"));
    settings()->setBool(on, QStringLiteral("imageryOn3"));
    settings()->setObject(QStringLiteral("https://example.org/sat.jpg"),
                          QStringLiteral("imageryURL3"));
    Places places;
    const double start = profile->now();
    // A sample's age counts from the newest reading.
    NivoDataManager *place = places.managers[2].get();
    const auto reading = [place](const QByteArray &image) {
        place->insert_reading(10, 5, 10, 70, 1010, 3, 180, 0, QStringLiteral("Fair"), 4, image,
                              true);
    };
    if (storedAgo >= 0) {
        reading(picture(Qt::blue));
        profile->setNow(start + storedAgo * 900.0);
        reading({});
    }
    NivoImagery imagery;
    imagery.setMyController(&places);
    RecordingWorkers workers(&imagery);
    imagery.setImageryUpdateInProgress(forced ? 2 : -1);
    imagery.fetchImageryForLocation(2);
    QCoreApplication::processEvents();
    QCOMPARE(workers.received.size(), fetched ? 1 : 0);
    if (fetched) {
        const PortMessage &request = workers.received.first();
        QCOMPARE(request.msgid, imageFetcherThread::requestMessage);
        QCOMPARE(request.components.at(0), QByteArray("https://example.org/sat.jpg"));
        quint32 location = 0;
        QVERIFY(imageFetcherThread::locationOf(request.components.at(1), &location));
        QCOMPARE(location, 2u);
    }
}

// The first check of location 1 after start fetches; later ones wait for the rate, until the
// address changes.
void tst_NivoImagery::changedAddressFetchesAtOnce()
{
    Places places;
    NivoImagery imagery;
    imagery.setMyController(&places);
    RecordingWorkers workers(&imagery);
    places.managers[0]->insertImage(picture(Qt::red));
    imagery.fetchImageryForLocation(0);
    imagery.fetchImageryForLocation(0);
    QCoreApplication::processEvents();
    QCOMPARE(workers.received.size(), 1);
    places.managers[1]->insertImage(picture(Qt::red));
    imagery.fetchImageryForLocation(1);
    imagery.setImageryUpdateInProgress(1);
    imagery.fetchImageryForLocation(1);
    imagery.fetchImageryForLocation(1);
    QCoreApplication::processEvents();
    QCOMPARE(workers.received.size(), 2);
}

void tst_NivoImagery::downloads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("logged");
    QTest::newRow("a picture") << "/sat.png" << true << QString();
    QTest::newRow("a JPEG picture") << "/sat.jpg" << true << QString();
    QTest::newRow("not found") << "/missing.png" << false << QString();
    QTest::newRow("not a picture") << "/page.html" << false << "not a picture";
    QTest::newRow("larger than 5 MB") << "/huge.png" << false << "larger than 5 MB";
    QTest::newRow("not an http address") << "file:///etc/passwd" << false << "not an http";
}

void tst_NivoImagery::downloads()
{
    QFETCH(QString, path);
    QFETCH(bool, stored);
    QFETCH(QString, logged);
    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    server.answer(QStringLiteral("/sat.png"), 200, "image/png", picture(Qt::green));
    server.answer(QStringLiteral("/sat.jpg"), 200, "image/jpeg", picture(Qt::green, "JPG"));
    server.answer(QStringLiteral("/page.html"), 200, "text/html",
                  "<html>Service unavailable</html>");
    server.answer(QStringLiteral("/huge.png"), 200, "image/png",
                  picture(Qt::green) + QByteArray(6 * 1024 * 1024, 'x'));
    const QString address = path.startsWith(u'/') ? server.url(path).toString() : path;
    settings()->setObject(address, QStringLiteral("imageryURL1"));

    Places places;
    NivoImagery imagery;
    imagery.setMyController(&places);
    MessagePort mainPort;
    connect(&mainPort, &MessagePort::messageReceived, &imagery,
            [&imagery](const PortMessage &message) { imagery.handlePortMessage(message); });
    QSignalSpy log(LogManager::sharedInstance(), &LogManager::entryAppended);
    imagery.launchImageFetchers(&mainPort);
    QTRY_VERIFY(imagery.imageryThreadsRunning());
    imagery.fetchImageryForLocation(0);
    if (path.startsWith(u'/'))
        QTRY_COMPARE(server.requestsFor(path), 1);

    const auto logText = [&log] {
        QStringList lines;
        for (const QList<QVariant> &entry : log)
            lines.append(entry.at(1).toString());
        return lines.join(u'\n');
    };
    if (stored) {
        QTRY_COMPARE(places.managers[0]->getLastImageIndex(), 0);
        const QColor colour =
            QImage::fromData(places.managers[0]->getPictureDataByIndex(0)).pixelColor(1, 1);
        QVERIFY2(colour.green() > 250 && colour.red() < 5 && colour.blue() < 5,
                 qPrintable(colour.name()));
        QCOMPARE(places.redraws, 1);
    } else if (!logged.isEmpty()) {
        QTRY_VERIFY2(logText().contains(logged), qPrintable(logText()));
        QVERIFY(logText().contains(QLatin1String("location 1")));
    } else {
        QTest::qWait(300);
    }
    if (!stored)
        QCOMPARE(places.managers[0]->getLastImageIndex(), NivoImagery::noPicture);
    QCOMPARE(places.managers[1]->getLastImageIndex(), NivoImagery::noPicture);
}

// A server that never answers costs that request its time limit; the worker then serves the
// next one.
void tst_NivoImagery::aSlowServerDoesNotStopTheWorker()
{
    imageFetcherThread::setTimeLimit(400);
    LoopbackHttpServer server;
    server.neverAnswer(QStringLiteral("/slow.png"));
    server.answer(QStringLiteral("/sat.png"), 200, "image/png", picture(Qt::yellow));
    Places places;
    NivoImagery imagery;
    imagery.setMyController(&places);
    MessagePort mainPort;
    connect(&mainPort, &MessagePort::messageReceived, &imagery,
            [&imagery](const PortMessage &message) { imagery.handlePortMessage(message); });
    imagery.launchImageFetchers(&mainPort);
    QTRY_VERIFY(imagery.imageryThreadsRunning());
    // Both requests go to the same worker: the second waits for the first.
    imagery.fetchAndStoreImage(server.url(QStringLiteral("/slow.png")), 0);
    imagery.setImageryUpdateInProgress(0);
    imagery.fetchAndStoreImage(server.url(QStringLiteral("/sat.png")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(places.managers[0]->getLastImageIndex(), 0, 10000);
    QCOMPARE(server.requestsFor(QStringLiteral("/slow.png")), 1);
}

// A server that sends a byte now and then is never silent for long, yet the limit counts the
// whole download: the worker gives up on it and serves the next request.
void tst_NivoImagery::aTricklingServerIsGivenUpOnAtTheLimit()
{
    imageFetcherThread::setTimeLimit(1000);
    LoopbackHttpServer server;
    server.trickle(QStringLiteral("/trickle.png"), "image/png", QByteArray(600, 'x'), 100);
    server.answer(QStringLiteral("/sat.png"), 200, "image/png", picture(Qt::yellow));
    Places places;
    NivoImagery imagery;
    imagery.setMyController(&places);
    MessagePort mainPort;
    QStringList refusals;
    connect(&mainPort, &MessagePort::messageReceived, &imagery,
            [&imagery, &refusals](const PortMessage &message) {
                if (message.msgid == imageFetcherThread::refusedMessage)
                    refusals << QString::fromUtf8(message.components.value(0));
                imagery.handlePortMessage(message);
            });
    imagery.launchImageFetchers(&mainPort);
    QTRY_VERIFY(imagery.imageryThreadsRunning());
    imagery.fetchAndStoreImage(server.url(QStringLiteral("/trickle.png")), 0);
    imagery.setImageryUpdateInProgress(0);
    imagery.fetchAndStoreImage(server.url(QStringLiteral("/sat.png")), 0);
    // The trickle alone would take a minute.
    QTRY_COMPARE_WITH_TIMEOUT(places.managers[0]->getLastImageIndex(), 0, 20000);
    QCOMPARE(refusals, QStringList{QStringLiteral("the download took longer than 1 seconds")});
}

void tst_NivoImagery::locationOutOfRangeStoresNothing()
{
    Places places;
    NivoImagery imagery;
    imagery.setMyController(&places);
    for (qint32 location : {7, -1}) {
        QVERIFY(imagery.handlePortMessage(
            PortMessage{imageFetcherThread::readyMessage,
                        {picture(Qt::red), imageFetcherThread::locationBytes(location)},
                        nullptr}));
    }
    QVERIFY(imagery.handlePortMessage(
        PortMessage{imageFetcherThread::readyMessage, {picture(Qt::red), "12"}, nullptr}));
    for (const auto &manager : places.managers)
        QCOMPARE(manager->getLastImageIndex(), NivoImagery::noPicture);
    QCOMPARE(places.redraws, 0);
}

void tst_NivoImagery::desktopPictureFollowsItsPlace()
{
    settings()->setInteger(2, QStringLiteral("desktopImageMenu"));
    Places places;
    NivoImagery imagery;
    imagery.setMyController(&places);
    QStringList shown;
    imagery.setDesktopPictureSetter(std::make_unique<FakeDesktopPicture>(&shown));
    const QString folder = webTemporaryFolder();
    QDir().mkpath(folder);
    QFile stale(folder + QStringLiteral("left-over"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    imagery.imageryIsReady(picture(Qt::red), 0);
    QVERIFY(shown.isEmpty());
    imagery.imageryIsReady(picture(Qt::blue), 1);
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().startsWith(folder + QStringLiteral("NivoDesktopPicture")));
    QCOMPARE(QFileInfo(shown.first()).fileName().size(), int(strlen("NivoDesktopPicture")) + 6);
    QCOMPARE(QImage(shown.first()).pixelColor(2, 2), QColor(Qt::blue));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(shown.first()).fileName()});

    profile->setNow(profile->now() + 61);   // a new name
    imagery.imageryIsReady(picture(Qt::green), 1);
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.at(1) != shown.at(0));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(shown.at(1)).fileName()});
}

void tst_NivoImagery::desktopPictureWithoutAStoredPicture()
{
    Places places;
    NivoImagery imagery;
    imagery.setMyController(&places);
    QStringList shown;
    imagery.setDesktopPictureSetter(std::make_unique<FakeDesktopPicture>(&shown));
    imagery.directSetDesktopImage(1);
    QCOMPARE(shown.size(), 1);
    const QImage noImage(QStringLiteral(NIVO_RESOURCES_DIR "/noimage.jpg"));
    QVERIFY(!noImage.isNull());
    QCOMPARE(QImage(shown.first()).size(), noImage.size());

    places.managers[1]->insertImage(picture(Qt::magenta));
    imagery.directSetDesktopImage(1);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(QImage(shown.at(1)).pixelColor(3, 3), QColor(Qt::magenta));
}

QTEST_GUILESS_MAIN(tst_NivoImagery)
#include "tst_NivoImagery.moc"
