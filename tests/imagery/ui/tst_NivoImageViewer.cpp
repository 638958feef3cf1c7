#include "../ImageryPlaces.h"
#include "DataStoreTestProfile.h"

#include "base/NivoPaths.h"
#include "imagery/ImageViewerModel.h"
#include "imagery/ui/NivoImageViewer.h"
#include "settings/SettingsStore.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

class tst_NivoImageViewer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsThePlaceAndFollowsItsButtons();
};

void tst_NivoImageViewer::showsThePlaceAndFollowsItsButtons()
{
    DataStoreTestProfile profile;
    NivoPaths::setResourceDir(QStringLiteral(NIVO_RESOURCES_DIR));
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setBool(false, QStringLiteral("ImageViewerWinOpen"));
    settings->setInteger(1, QStringLiteral("imageryLocation"));
    Places places;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    places.managers[1]->insertImage(bytes);

    NivoImageViewer viewer(&places);
    viewer.showImageViewer();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QCOMPARE(settings->stringForKey(QStringLiteral("ImageViewerWinOpen")), QStringLiteral("YES"));
    const auto buttons = viewer.findChildren<QRadioButton *>();
    QCOMPARE(buttons.size(), 3);
    QVERIFY(viewer.findChild<QRadioButton *>(QStringLiteral("location2"))->isChecked());
    QCOMPARE(viewer.findChild<QRadioButton *>(QStringLiteral("location1"))->text(),
             QStringLiteral("Place 1"));
    QVERIFY(viewer.caption().startsWith(QLatin1String("Place 2, ")));
    const QLabel *picture = viewer.findChild<QLabel *>(QStringLiteral("imageViewerOutlet"));
    QVERIFY(!picture->pixmap().isNull());
    QCOMPARE(picture->pixmap().toImage().pixelColor(picture->pixmap().width() / 2,
                                                    picture->pixmap().height() / 2),
             QColor(Qt::cyan));

    QTest::mouseClick(viewer.findChild<QRadioButton *>(QStringLiteral("location3")),
                      Qt::LeftButton);
    QCOMPARE(settings->integerForKey(QStringLiteral("imageryLocation")), 2);
    QVERIFY(viewer.caption().startsWith(QLatin1String("Place 3, ")));

    viewer.findChild<QComboBox *>(QStringLiteral("animationLengthMenu"))->setCurrentIndex(4);
    QVERIFY(viewer.model()->isAnimating());
    viewer.close();
    QVERIFY(!viewer.model()->isAnimating());
    QCOMPARE(settings->stringForKey(QStringLiteral("ImageViewerWinOpen")), QStringLiteral("NO"));
}

QTEST_MAIN(tst_NivoImageViewer)
#include "tst_NivoImageViewer.moc"
