/*
 * Checks the rate guessed from the words of a conditions text, first by calling the estimate
 * directly with a table of texts, then through a manager that stores a reading. The table fixes
 * the rates as well as the order in which words are tried. The second part shows when the estimate
 * is used at all: only for a reading that brings no measured precipitation.
 */
#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "datastore/NivoDataManager.h"
#include "datastore/PrecipitationEstimate.h"

#include <QtTest>

// The precipitation rate estimated from a conditions text, alone and as stored by a reading.
class tst_PrecipitationEstimate final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
    void readingWithoutPrecipitationStoresTheEstimate();
};

void tst_PrecipitationEstimate::table_data()
{
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<float>("expected");
    QTest::newRow("Light Rain Showers") << "Light Rain Showers" << 0.65f;
    QTest::newRow("Heavy Showers") << "Heavy Showers" << 1.5f;
    QTest::newRow("Showers") << "Showers" << 0.85f;
    // A text can match several words, so the order of the checks decides: drizzle gives 0.4 here
    // where showers alone would give 0.85.
    QTest::newRow("drizzle before shower") << "Drizzle and showers" << 0.4f;
    QTest::newRow("Light Rain") << "light rain" << 1.2f;
    // Case does not matter, as this row and the one before it show.
    QTest::newRow("Heavy Rain") << "HEAVY RAIN" << 2.8f;
    QTest::newRow("Rain") << "Rain" << 2.2f;
    QTest::newRow("light wins over heavy") << "Light to heavy rain" << 1.2f;
    QTest::newRow("Small Hail") << "Small Hail" << 10.0f;
    QTest::newRow("Light Snow Showers") << "Light Snow Showers" << 0.5f;
    QTest::newRow("Heavy Snow Showers") << "Heavy Snow Showers" << 1.0f;
    QTest::newRow("Snow Showers") << "Snow Showers" << 0.7f;
    QTest::newRow("Light Snow") << "Light Snow" << 0.8f;
    QTest::newRow("Heavy Snow") << "Heavy Snow" << 2.5f;
    QTest::newRow("Blowing Snow") << "Blowing Snow" << 1.6f;
    // The result is the 1.6 of snow without light or heavy, not the 2.2 of rain.
    QTest::newRow("snow decides first") << "Snow and rain" << 1.6f;
    QTest::newRow("Blizzard") << "Blizzard" << 3.5f;
    // A text with none of the known words gives 0, the same as an empty one.
    QTest::newRow("Thunderstorm") << "Thunderstorm" << 0.0f;
    QTest::newRow("empty") << "" << 0.0f;
}

void tst_PrecipitationEstimate::table()
{
    QFETCH(QString, conditions);
    QFETCH(float, expected);
    QCOMPARE(PrecipitationEstimate::calc_precipitation(conditions), expected);
}

void tst_PrecipitationEstimate::readingWithoutPrecipitationStoresTheEstimate()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    // The -1 stands for precipitation that was not measured, so the rate comes from the text and
    // is stored with the sample.
    manager.insert(
        measuredReading(5, 4, 3, 90, 1000, 10, 200, -1, QStringLiteral("Light Rain Showers")), {},
        true);
    QCOMPARE(manager.currentMetric(SelectorPrecipitation), 0.65f);
    QCOMPARE(manager.getSampleByIndex(0).precipitation_mm, 0.65f);
    // The clock has not moved, so this reading goes into the same slot. Its measured 1.25 is kept,
    // although the text alone would give 2.5.
    manager.insert(measuredReading(5, 4, 3, 90, 1000, 10, 200, 1.25f, QStringLiteral("Heavy Snow")),
                   {}, true);
    QCOMPARE(manager.currentMetric(SelectorPrecipitation), 1.25f);
}

QTEST_GUILESS_MAIN(tst_PrecipitationEstimate)
#include "tst_PrecipitationEstimate.moc"
