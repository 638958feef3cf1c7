#include "DataStoreTestProfile.h"
#include "ImageryPlaces.h"
#include "ManualClock.h"
#include "TestReadings.h"

#include "base/NivoPaths.h"
#include "imagery/ImageViewerModel.h"
#include "settings/SettingsStore.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

namespace {
QByteArray picture(QColor colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}
}   // namespace

class tst_ImageViewerModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void speeds_data();
    void speeds();
    void oneDayLoopsFromTheOldestSlot();
    void stillViewerFollowsTheGraphs();
    void speedChangeKeepsTheFrame();
    void placeWithoutPicturesKeepsThePrevious_data();
    void placeWithoutPicturesKeepsThePrevious();
    void closingStopsTheAnimation();

private:
    // A day of readings, one every 15 minutes, each with a picture of its own colour.
    void recordDay(NivoDataManager *place);
    std::unique_ptr<DataStoreTestProfile> profile;
};

void tst_ImageViewerModel::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    NivoPaths::setResourceDir(QStringLiteral(NIVO_RESOURCES_DIR));
}

void tst_ImageViewerModel::cleanup()
{
    profile.reset();
}

void tst_ImageViewerModel::recordDay(NivoDataManager *place)
{
    for (int slot = 0; slot <= 96; ++slot) {
        place->insert(measuredReading(10, 5, 10, 70, 1010, 3, 180, 0, QStringLiteral("Fair")),
                      picture(QColor(slot, 0, 0)), false);
        profile->setNow(profile->now() + 900);
    }
    profile->setNow(profile->now() - 900);
}

void tst_ImageViewerModel::speeds_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<float>("seconds");
    QTest::newRow("slowest") << 1.0 << 1.0f;
    QTest::newRow("just under 1.25") << 1.24 << 1.0f;
    QTest::newRow("2") << 2.0 << 0.4f;
    QTest::newRow("3, the start") << 3.0 << 0.1f;
    QTest::newRow("4") << 4.0 << 0.05f;
    QTest::newRow("5") << 5.0 << 0.02f;
    QTest::newRow("beyond") << 9.0 << 0.02f;
}

void tst_ImageViewerModel::speeds()
{
    QFETCH(double, position);
    QFETCH(float, seconds);
    QCOMPARE(ImageViewerModel::speedForPosition(position), seconds);
}

void tst_ImageViewerModel::oneDayLoopsFromTheOldestSlot()
{
    Places places;
    recordDay(places.managers[0].get());
    ImageViewerModel viewer(&places);
    QList<int> reds;
    connect(&viewer, &ImageViewerModel::pictureChanged, this,
            [&reds](const QImage &image) { reds.append(image.pixelColor(0, 0).red()); });
    QSignalSpy captions(&viewer, &ImageViewerModel::captionChanged);
    viewer.startAnimationOnWindowOpen(4, 3);
    reds.clear();
    captions.clear();
    // 97 frames at 0.1 seconds: index 96 (the oldest) down to 0, then 96 again.
    profile->clock()->advance(9.75);
    QCOMPARE(reds.size(), 97);
    QCOMPARE(reds.first(), 0);
    QCOMPARE(reds.last(), 96);
    QCOMPARE(captions.first().at(0).toString(),
             QStringLiteral("Place 1, ") + places.managers[0]->getDateAtIndexAsString(96));
    profile->clock()->advance(0.1);
    QCOMPARE(reds.last(), 0);
    QCOMPARE(viewer.animationIndex(), 95);
}

void tst_ImageViewerModel::stillViewerFollowsTheGraphs()
{
    Places places;
    recordDay(places.managers[1].get());
    settings()->setInteger(1, QStringLiteral("imageryLocation"));
    ImageViewerModel viewer(&places);
    QSignalSpy shown(&viewer, &ImageViewerModel::pictureChanged);
    QSignalSpy located(&viewer, &ImageViewerModel::locationChanged);
    viewer.startAnimationOnWindowOpen(0, 3);
    QVERIFY(!viewer.isAnimating());
    places.scrollIndex = 10;
    viewer.forceRedraw();
    QCOMPARE(shown.last().at(0).value<QImage>().pixelColor(0, 0).red(), 86);
    QCOMPARE(located.last().at(0).toInt(), 1);
    const int frames = int(shown.size());
    profile->clock()->advance(5);
    QCOMPARE(shown.size(), frames);   // no timer
}

void tst_ImageViewerModel::speedChangeKeepsTheFrame()
{
    Places places;
    recordDay(places.managers[0].get());
    ImageViewerModel viewer(&places);
    viewer.startAnimationOnWindowOpen(4, 3);
    profile->clock()->advance(1.05);   // ten frames
    QCOMPARE(viewer.animationIndex(), 86);
    viewer.setAnimationSpeed(1);
    QCOMPARE(viewer.animationSpeed(), 1.0f);
    QCOMPARE(viewer.animationIndex(), 86);
    profile->clock()->advance(1.0);
    QCOMPARE(viewer.animationIndex(), 85);
}

void tst_ImageViewerModel::placeWithoutPicturesKeepsThePrevious_data()
{
    QTest::addColumn<bool>("colourBars");
    QTest::newRow("placeholder off") << false;
    QTest::newRow("placeholder on") << true;
}

void tst_ImageViewerModel::placeWithoutPicturesKeepsThePrevious()
{
    QFETCH(bool, colourBars);
    settings()->setBool(colourBars, QStringLiteral("showColourBars"));
    Places places;
    recordDay(places.managers[0].get());
    ImageViewerModel viewer(&places);
    QSignalSpy shown(&viewer, &ImageViewerModel::pictureChanged);
    QSignalSpy captions(&viewer, &ImageViewerModel::captionChanged);
    viewer.changeImage(0);
    QCOMPARE(shown.size(), 1);
    QVERIFY(!viewer.fileImageLoaded());
    viewer.changeImage(2);
    QCOMPARE(settings()->integerForKey(QStringLiteral("imageryLocation")), 2);
    QVERIFY(captions.last().at(0).toString().startsWith(QLatin1String("Place 3, ")));
    QCOMPARE(shown.size(), colourBars ? 2 : 1);
    QCOMPARE(viewer.fileImageLoaded(), colourBars);
    if (colourBars)
        QCOMPARE(shown.last().at(0).value<QImage>().size(), QSize(640, 400));
}

void tst_ImageViewerModel::closingStopsTheAnimation()
{
    Places places;
    recordDay(places.managers[0].get());
    settings()->setBool(true, QStringLiteral("ImageViewerWinOpen"));
    ImageViewerModel viewer(&places);
    viewer.startAnimationOnWindowOpen(4, 5);
    QSignalSpy shown(&viewer, &ImageViewerModel::pictureChanged);
    viewer.windowClosing();
    QVERIFY(!viewer.isAnimating());
    QCOMPARE(settings()->stringForKey(QStringLiteral("ImageViewerWinOpen")), QStringLiteral("NO"));
    const int frames = int(shown.size());
    profile->clock()->advance(2);
    QCOMPARE(shown.size(), frames);
}

QTEST_GUILESS_MAIN(tst_ImageViewerModel)
#include "tst_ImageViewerModel.moc"
