/*
 * Runs a VideoObject against a fake camera and a recording host, so that frames and failures
 * arrive exactly when a test asks for them. A test calls run(true) for the web pages or run(false)
 * for live watching, then pushes frames or errors through camera.current. Results are read back
 * from the host's counters, the log signal, the picture signal and the webcam.jpg file in the
 * host's folder. The profile and the camera setup are shared fixture state, renewed before each
 * test.
 */
#include "FakeCameraGrabber.h"
#include "TestProfile.h"

#include "base/LogManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "web/VideoHost.h"
#include "web/VideoObject.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {
// Closings are counted rather than flagged, so a test can tell one closing from two.
class Host final : public VideoHost
{
public:
    explicit Host(QString webFolder) : folder(std::move(webFolder)) {}
    void videoClosing(VideoObject *) override { ++closings; }
    void showCameraAlert(const QString &title, const QString &text) override
    {
        // The text comes last, so a check with endsWith looks at the end of the alert text and not
        // at its title.
        alerts.append(title + u'\n' + text);
    }

    QString folder;
    int closings = 0;
    QStringList alerts;
};

QImage frame(QColor colour)
{
    // A new QImage of this size has uninitialised pixels; the fill gives every pixel a known
    // colour.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString logged(const QSignalSpy &log)
{
    QStringList lines;
    // Argument 1 of entryAppended, the second one, is taken as the line's text.
    for (const QList<QVariant> &entry : log)
        lines.append(entry.at(1).toString());
    return lines.join(u'\n');
}
}   // namespace

class tst_VideoObject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void webModeSavesTheFirstFrameOnly();
    void withoutACamera_data();
    void withoutACamera();
    void aFailingCameraIsStartedAgain();

private:
    std::unique_ptr<TestProfile> profile;
    // The fake is given this member's address, so it must stay in place until cleanup() uninstalls
    // it. Tests set works before run() and read the counts afterwards.
    FakeCameraGrabber::Setup camera;
};

void tst_VideoObject::init()
{
    profile = std::make_unique<TestProfile>();
    // The web folder is <webPath>/NivoWeb: the hosts below name the same folder.
    SettingsStore::sharedInstance()->setString(profile->path(), Keys::webPath);
    // Clears the counts and settings left by the previous test, before the fake is installed.
    camera = {};
    FakeCameraGrabber::install(&camera);
}

void tst_VideoObject::cleanup()
{
    FakeCameraGrabber::uninstall();
    profile.reset();
}

// The output folder does not exist yet: it is made for the picture.
void tst_VideoObject::webModeSavesTheFirstFrameOnly()
{
    Host host(profile->filePath(QStringLiteral("NivoWeb")));
    VideoObject video;
    video.setMyController(&host);
    video.run(true);
    QVERIFY(camera.current);
    camera.current->deliver(frame(Qt::red));
    camera.current->deliver(frame(Qt::blue));
    const QString saved = host.folder + QStringLiteral("/webcam.jpg");
    QVERIFY(QFileInfo::exists(saved));
    // JPEG is lossy, so the colour is compared with margins. Pure red is 255, 0, 0 and passes; had
    // the blue frame replaced it, 0, 0, 255 would fail both conditions.
    const QColor colour = QImage(saved).pixelColor(10, 10);
    QVERIFY2(colour.red() > 240 && colour.blue() < 15, qPrintable(colour.name()));
    // The closing may come later through the event loop, so this polls for up to two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(host.closings, 1, 2000);
    QVERIFY(!video.isRunning());
    QCOMPARE(camera.stops, 1);
    QCOMPARE(QDir(host.folder).entryList(QDir::Files), QStringList{"webcam.jpg"});
    // Waiting three idle intervals gives a repeated closing time to show up before the count is
    // checked again.
    QTest::qWait(3 * VideoObject::idleIntervalMs);
    QCOMPARE(host.closings, 1);
    QVERIFY(host.alerts.isEmpty());
}

void tst_VideoObject::withoutACamera_data()
{
    QTest::addColumn<bool>("web");
    QTest::newRow("for the web pages") << true;
    QTest::newRow("to watch") << false;
}

// The web pages keep the picture they had; the person watching is told, with the number.
void tst_VideoObject::withoutACamera()
{
    QFETCH(bool, web);
    camera.works = false;
    Host host(profile->filePath(QStringLiteral("NivoWeb")));
    QDir().mkpath(host.folder);
    QFile previous(host.folder + QStringLiteral("/webcam.jpg"));
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("yesterday's picture");
    previous.close();
    QSignalSpy log(LogManager::sharedInstance(), &LogManager::entryAppended);

    VideoObject video;
    video.setMyController(&host);
    video.run(web);
    // Checked with no event loop turn in between: the closing has to happen inside run() itself.
    QCOMPARE(host.closings, 1);
    QVERIFY(!video.isRunning());
    // Compared with web, so the log line must be present for the web pages and absent when
    // watching.
    QCOMPARE(logged(log).contains(QLatin1String("Nivo was unable to find the web-cam. Web-cam "
                                                "picture not available for web pages.")),
             web);
    QCOMPARE(host.alerts.size(), web ? 0 : 1);
    if (!web)
        QVERIFY(host.alerts.first().endsWith(QLatin1String("Error number: -9405")));
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), QByteArray("yesterday's picture"));
}

void tst_VideoObject::aFailingCameraIsStartedAgain()
{
    Host host(profile->filePath(QStringLiteral("NivoWeb")));
    QSignalSpy log(LogManager::sharedInstance(), &LogManager::entryAppended);
    VideoObject video;
    video.setMyController(&host);
    QSignalSpy pictures(&video, &VideoObject::pictureChanged);
    video.run(false);
    camera.current->fail(5);
    QVERIFY(logged(log).contains(QLatin1String("There is a problem with the camera. Error  5")));
    // One start came from run(), the second from the failure.
    QCOMPARE(camera.starts, 2);
    QVERIFY(video.isRunning());
    camera.current->deliver(frame(Qt::green));
    camera.current->deliver(frame(Qt::green));
    QCOMPARE(pictures.size(), 2);   // live: every frame, nothing saved
    QVERIFY(!QFileInfo::exists(host.folder + QStringLiteral("/webcam.jpg")));
    // The second call must not report another closing to the host.
    video.windowWillClose();
    video.windowWillClose();
    QCOMPARE(host.closings, 1);
}

QTEST_GUILESS_MAIN(tst_VideoObject)
#include "tst_VideoObject.moc"
