/*
 * Follows a weather picture from the conditions text to the drawn image. getFileNameFromString
 * picks a daytime name from words, METAR codes and rain rate; pictureName adds the hour of the day
 * and the case of no data; pathOf and load turn a name into a file and an image. One text can
 * match several words, so many rows fix which match wins. The resource folder is shared by the
 * process, and the last test replaces it for its own duration.
 */
#include "TestProfile.h"
#include "base/NivoPaths.h"
#include "presentation/FloaterPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// Which weather picture the floating window shows, and finding each picture among the
// resources.
class tst_FloaterPictures final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileNameFromConditions_data();
    void fileNameFromConditions();
    void nightAndNoData_data();
    void nightAndNoData();
    void everyPictureIsFoundByItsStem();
    void anotherKindOfFileIsFoundByItsStem();
};

void tst_FloaterPictures::fileNameFromConditions_data()
{
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<float>("rainfall");
    QTest::addColumn<QString>("picture");
    // The text holds Showers as well, but snow takes precedence.
    QTest::newRow("light snow showers") << "Light Snow Showers" << 0.0f << "light snow.psd";
    QTest::newRow("snow") << "Snow" << 0.0f << "med snow.psd";
    QTest::newRow("heavy snow") << "heavy snow" << 0.0f << "heavy snow.psd";
    QTest::newRow("hail") << "Hail" << 0.0f << "heavy rain.psd";
    QTest::newRow("drizzle") << "Drizzle" << 0.0f << "light rain.psd";
    QTest::newRow("showers") << "Rain Showers" << 0.0f << "showers.psd";
    // Words and METAR codes do not agree: Light Rain gives showers while -RA gives light rain, and
    // Drizzle gives light rain while DZ gives showers. Treating a code as a short form of the
    // words would change results.
    QTest::newRow("light rain") << "Light Rain" << 0.0f << "showers.psd";
    QTest::newRow("heavy rain") << "Heavy Rain" << 0.0f << "heavy rain.psd";
    QTest::newRow("rain") << "Rain" << 0.0f << "rain.psd";
    // Without words the rate alone decides. The four rows take one value from each band and do not
    // fix the limits between them.
    QTest::newRow("no words, 2.5 mm/h") << "" << 2.5f << "heavy rain.psd";
    QTest::newRow("no words, 1.5 mm/h") << "" << 1.5f << "rain.psd";
    QTest::newRow("no words, 1.0 mm/h") << "" << 1.0f << "light rain.psd";
    QTest::newRow("no words, 0.3 mm/h") << "" << 0.3f << "showers.psd";
    // Exactly 0.1 is not above 0.1: the words decide.
    QTest::newRow("cloudy at exactly 0.1") << "Cloudy" << 0.1f << "cloudy.psd";
    // A rate above 0.1 is considered before the cloud words.
    QTest::newRow("rain rate beats clouds") << "Overcast" << 1.5f << "rain.psd";
    // Picture names do not repeat the words: Mostly Cloudy shows cloudy.psd, while mostly
    // cloudy.psd belongs to Partly Cloudy.
    QTest::newRow("mostly cloudy") << "Mostly Cloudy" << 0.0f << "cloudy.psd";
    QTest::newRow("partly cloudy") << "Partly Cloudy" << 0.0f << "mostly cloudy.psd";
    QTest::newRow("light clouds") << "light cloud" << 0.0f << "mostly cloudy.psd";
    QTest::newRow("heavy cloud") << "Heavy Cloud" << 0.0f << "very cloudy.psd";
    QTest::newRow("clear") << "Clear Sky" << 0.0f << "sunny.psd";
    QTest::newRow("sunny") << "Sunny" << 0.0f << "sunny.psd";
    QTest::newRow("mist") << "Mist" << 0.0f << "fog.psd";
    QTest::newRow("haze") << "Haze" << 0.0f << "fog.psd";
    QTest::newRow("icy") << "Icy" << 0.0f << "icy.psd";
    QTest::newRow("thunder") << "Thunder" << 0.0f << "storm.psd";
    // In METAR a plus means heavy and a minus light, so the sign has to be read along with the
    // code.
    QTest::newRow("METAR +SN") << "+SN" << 0.0f << "heavy snow.psd";
    QTest::newRow("METAR -SN") << "-SN" << 0.0f << "light snow.psd";
    QTest::newRow("METAR SNSH") << "SNSH" << 0.0f << "light snow.psd";
    QTest::newRow("METAR -RA") << "-RA" << 0.0f << "light rain.psd";
    QTest::newRow("METAR +RA") << "+RA" << 0.0f << "heavy rain.psd";
    QTest::newRow("METAR DZ") << "DZ" << 0.0f << "showers.psd";
    QTest::newRow("METAR PL") << "PL" << 0.0f << "icy.psd";
    QTest::newRow("METAR BR") << "BR" << 0.0f << "fog.psd";
    QTest::newRow("METAR SKC") << "SKC" << 0.0f << "sunny.psd";
    // The digits after a METAR cloud code give its height; the code must be found with them
    // attached.
    QTest::newRow("METAR FEW") << "FEW030" << 0.0f << "mostly sunny.psd";
    QTest::newRow("METAR BKN with height") << "BKN025" << 0.0f << "mostly cloudy.psd";
    QTest::newRow("METAR OVC") << "OVC010" << 0.0f << "cloudy.psd";
    // The short codes match inside ordinary words too.
    QTest::newRow("anything else") << "Windy" << 0.0f << "mostly cloudy.psd";
    // Tropical contains the letters ic, which is enough for the ice picture.
    QTest::newRow("code inside a word") << "Tropical" << 0.0f << "icy.psd";
}

void tst_FloaterPictures::fileNameFromConditions()
{
    QFETCH(QString, conditions);
    QFETCH(float, rainfall);
    QFETCH(QString, picture);
    QCOMPARE(FloaterPictures::getFileNameFromString(conditions, rainfall), picture);
}

void tst_FloaterPictures::nightAndNoData_data()
{
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("picture");
    QTest::newRow("clear at 21:00") << "Clear" << 21 << "n sunny.psd";
    // Day runs from hour 6 to hour 18, both included. At 5 and 19 the name gets the prefix "n ".
    QTest::newRow("clear at 18:00") << "Clear" << 18 << "sunny.psd";
    QTest::newRow("clear at 19:00") << "Clear" << 19 << "n sunny.psd";
    QTest::newRow("clear at 06:00") << "Clear" << 6 << "sunny.psd";
    QTest::newRow("clear at 05:00") << "Clear" << 5 << "n sunny.psd";
    QTest::newRow("no conditions at noon") << "" << 12 << "na.jpg";
    // Missing data is settled before the hour, so na.jpg gets no night prefix.
    QTest::newRow("no conditions at night") << "" << 23 << "na.jpg";
}

void tst_FloaterPictures::nightAndNoData()
{
    QFETCH(QString, conditions);
    QFETCH(int, hour);
    QFETCH(QString, picture);
    // The rain rate is held at zero, because a rate alone would choose a picture even for empty
    // conditions.
    QCOMPARE(FloaterPictures::pictureName(conditions, 0.0f, hour), picture);
}

void tst_FloaterPictures::everyPictureIsFoundByItsStem()
{
    TestProfile profile;
    const QStringList names = FloaterPictures::allNames();
    // The two checks belong together: the second shows that the 31 names contain no duplicate.
    // Both numbers change when a picture is added.
    QCOMPARE(names.size(), 31);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 31);
    for (const QString &name : names) {
        const QString path = FloaterPictures::pathOf(name);
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        // Only the stem is compared, since the file on disk may have another extension than the
        // name asked for.
        QCOMPARE(QFileInfo(path).completeBaseName(), QFileInfo(name).completeBaseName());
        // The size is in logical pixels: 128 at a scale of 2.0 gives an image 256 pixels square.
        const QImage image = FloaterPictures::load(name, QSize(128, 128), 2.0);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), QSize(256, 256));
        // Something is drawn, and the corners stay clear for the desktop to show through.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        int drawn = 0;
        // Every fourth pixel each way gives 64 x 64 = 4096 samples, of which more than 100 must
        // show something.
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4)
                drawn += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        }
        QVERIFY2(drawn > 100, qPrintable(name));
    }
    // Day and night pictures differ.
    QVERIFY(FloaterPictures::load(QStringLiteral("sunny.psd"), QSize(64, 64)) !=
            FloaterPictures::load(QStringLiteral("n sunny.psd"), QSize(64, 64)));
    QVERIFY(FloaterPictures::pathOf(QStringLiteral("tornado.psd")).isEmpty());
    QVERIFY(FloaterPictures::load(QStringLiteral("tornado.psd"), QSize(64, 64)).isNull());
}

void tst_FloaterPictures::anotherKindOfFileIsFoundByItsStem()
{
    TestProfile profile;
    QTemporaryDir resources;
    // The folder has to exist before the picture is written, as QImage::save does not create it.
    QVERIFY(QDir().mkpath(resources.filePath(QStringLiteral("FloaterPictures"))));
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(resources.filePath(QStringLiteral("FloaterPictures/na.png"))));
    NivoPaths::setResourceDir(resources.path());
    // The name asks for a .jpg while the folder holds only na.png. The 32-pixel picture also has
    // to be scaled down to 16.
    const QImage found = FloaterPictures::load(QStringLiteral("na.jpg"), QSize(16, 16));
    QCOMPARE(found.size(), QSize(16, 16));
    QCOMPARE(found.pixelColor(8, 8), QColor(Qt::red));
    // "n na" is not "na": the stem is matched whole.
    QVERIFY(FloaterPictures::pathOf(QStringLiteral("n na.jpg")).isEmpty());
    // The resource folder is set for the whole process, so it is undone here, before the temporary
    // folder is deleted on return.
    NivoPaths::setResourceDir(QString());
}

QTEST_MAIN(tst_FloaterPictures)
#include "tst_FloaterPictures.moc"
