/*
 * Tests unit conversion, the mapping from settings to unit types, the unit texts and two weather
 * formulas, mostly with data tables. For each table, QtTest runs the function ending in _data
 * first and then the matching test once per row, where QFETCH picks up the columns by name. The
 * selector column is a plain int cast to DataSelector, so that rows can also pass values outside
 * the known quantities. The settings folders are redirected once at the start, and a fresh
 * settings store is made before every row.
 */
#include "base/Localization.h"
#include "datastore/NivoUnits.h"
#include "datastore/UnitLabels.h"
#include "datastore/WeatherAlgorithms.h"
#include "datastore/WeatherSample.h"
#include "settings/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

class tst_Units final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void convert_data();
    void convert();
    void get_units();
    void set_units_data();
    void set_units();
    void labels_data();
    void labels();
    void windChill_data();
    void windChill();
    void relativeHumidity_data();
    void relativeHumidity();

private:
    // Lives as long as the test object, so the folders named in the environment exist through all
    // tests and are removed at the end.
    QTemporaryDir profile;
};

// Runs once, before the first init(). The environment has to be changed before the settings store
// is first created there, so that the store works in the temporary folders and not in the user's
// own.
void tst_Units::initTestCase()
{
    QVERIFY(profile.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(profile.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(profile.filePath(QStringLiteral("data"))));
}

// QtTest calls this before each test function and again for each data row. Dropping the shared
// store makes the next sharedInstance() call build a new one, which then needs its defaults
// registered again.
void tst_Units::init()
{
    SettingsStore::resetSharedInstance();
    SettingsStore::sharedInstance()->registerStandardDefaults();
}

void tst_Units::convert_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("units");
    QTest::addColumn<float>("metric");
    QTest::addColumn<float>("expected");

    QTest::newRow("20 C in C") << 1 << 0 << 20.0f << 20.0f;
    QTest::newRow("20 C in F") << 1 << 1 << 20.0f << 68.0f;
    QTest::newRow("-40 is -40") << 1 << 1 << -40.0f << -40.0f;
    QTest::newRow("dew point 0 C in F") << 2 << 1 << 0.0f << 32.0f;
    QTest::newRow("windchill -10 C in F") << 3 << 1 << -10.0f << 14.0f;
    QTest::newRow("1013.25 mBar") << 4 << 0 << 1013.25f << 1013.25f;
    // Divides in double and narrows to float afterwards; 1013.25 / 33.89831 is about 29.89. Types
    // 1 and 2 are both expected to give inches of mercury.
    QTest::newRow("1013.25 mBar in in Hg") << 4 << 1 << 1013.25f << float(1013.25 / 33.89831);
    QTest::newRow("pressure type 2 is in Hg") << 4 << 2 << 1000.0f << float(1000.0 / 33.89831);
    QTest::newRow("hPa unchanged") << 4 << 4 << 1013.25f << 1013.25f;
    QTest::newRow("10 km/h") << 5 << 0 << 10.0f << 10.0f;
    // The literals fix the factors: 0.6214 for MPH and 0.5396 for knots, each times 10.
    QTest::newRow("10 km/h in MPH") << 5 << 1 << 10.0f << 6.214f;
    QTest::newRow("10 km/h in knots") << 5 << 2 << 10.0f << 5.396f;
    QTest::newRow("10 km/h in m/s") << 5 << 3 << 10.0f << 10.0f * 1000.0f / 3600.0f;
    QTest::newRow("wind speed unknown type") << 5 << 7 << 10.0f << 0.0f;
    QTest::newRow("25.4 mm") << 7 << 0 << 25.4f << 25.4f;
    // 25.4f widened to double is not exactly 25.4, so the expected value is formed from the same
    // float input and not written as 1.
    QTest::newRow("25.4 mm in inches") << 7 << 1 << 25.4f << float(double(25.4f) / 25.4);
    QTest::newRow("RH unchanged") << 9 << 0 << 55.5f << 55.5f;
    // From here on the quantity has no conversion or the selector is unknown, and the result is 0,
    // not the input. QCOMPARE's float tolerance is relative, so an expected 0 matches nothing but
    // 0.
    QTest::newRow("selector 0") << 0 << 0 << 12.0f << 0.0f;
    QTest::newRow("wind direction") << 6 << 1 << 270.0f << 0.0f;
    QTest::newRow("cumulative precipitation") << 8 << 0 << 3.0f << 0.0f;
    QTest::newRow("selector 10") << 10 << 0 << 3.0f << 0.0f;
    QTest::newRow("selector -1") << -1 << 0 << 3.0f << 0.0f;
}

void tst_Units::convert()
{
    QFETCH(int, selector);
    QFETCH(int, units);
    QFETCH(float, metric);
    QFETCH(float, expected);
    NivoUnits model;
    // Every type gets the row's value, so the row need not know which field its selector reads.
    model.t_units_type = model.d_units_type = model.p_units_type = model.w_units_type = units;
    model.winddirection_units_type = model.precipitation_units_type = units;
    QCOMPARE(model.convert(metric, DataSelector(selector)), expected);
}

void tst_Units::get_units()
{
    NivoUnits model;
    model.t_units_type = 1;
    model.d_units_type = 0;
    model.p_units_type = 4;
    model.w_units_type = 2;
    model.winddirection_units_type = 1;
    model.precipitation_units_type = 1;
    // Position 0 belongs to selector 1. Windchill, selector 3, follows the temperature type; t and
    // d differ here so that a mix-up with the dew point would show. Selectors 7 and 8 share the
    // precipitation type, and the last 0 is the humidity type, which is left at its initial value.
    const QList<int> expected = {1, 0, 1, 4, 2, 1, 1, 1, 0};
    for (int selector = 1; selector <= 9; ++selector)
        QCOMPARE(model.get_units(DataSelector(selector)), expected.at(selector - 1));
    // An unknown selector gives -1, which cannot be mistaken for a unit type, as 0 could.
    QCOMPARE(model.get_units(DataSelector(0)), -1);
    QCOMPARE(model.get_units(DataSelector(12)), -1);
}

// Settings value -> resulting type; "keep" columns start at 2 so unchanged is visible.
void tst_Units::set_units_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("expected");

    QTest::newRow("temperature 0") << "temperatureUnitsMenu" << QVariant(0) << 1 << 0;
    QTest::newRow("temperature 1") << "temperatureUnitsMenu" << QVariant(1) << 1 << 1;
    // A value above 1 ends up as type 1. Reading it back through selector 3 also shows that
    // windchill follows the temperature setting.
    QTest::newRow("temperature 7") << "temperatureUnitsMenu" << QVariant(7) << 3 << 1;
    // Settings may hold numbers as text, and these have to convert as well.
    QTest::newRow("temperature as text") << "temperatureUnitsMenu" << QVariant("1") << 1 << 1;
    QTest::newRow("dew point 0") << "dewpointUnitsMenu" << QVariant(0) << 2 << 0;
    QTest::newRow("dew point 2") << "dewpointUnitsMenu" << QVariant(2) << 2 << 1;
    QTest::newRow("pressure 0") << "pressureUnitsMenu" << QVariant(0) << 4 << 0;
    QTest::newRow("pressure 1") << "pressureUnitsMenu" << QVariant(1) << 4 << 1;
    // Menu position and unit type differ for pressure: 0 and 1 map to themselves, while the other
    // values tried, 2 and -3, give type 4, hPa.
    QTest::newRow("pressure 2") << "pressureUnitsMenu" << QVariant(2) << 4 << 4;
    QTest::newRow("pressure -3") << "pressureUnitsMenu" << QVariant(-3) << 4 << 4;
    QTest::newRow("wind 3") << "windspeedUnitsMenu" << QVariant(3) << 5 << 3;
    // Wind speed accepts 0 to 3. Values just outside on either side leave the type at its starting
    // 2, where temperature or pressure would fall back to a fixed type.
    QTest::newRow("wind 4 keeps") << "windspeedUnitsMenu" << QVariant(4) << 5 << 2;
    QTest::newRow("wind -1 keeps") << "windspeedUnitsMenu" << QVariant(-1) << 5 << 2;
    QTest::newRow("direction 0") << "winddirectionUnitsMenu" << QVariant(0) << 6 << 0;
    QTest::newRow("direction 3 keeps") << "winddirectionUnitsMenu" << QVariant(3) << 6 << 2;
    QTest::newRow("precipitation 0") << "precipitationUnitsMenu" << QVariant(0) << 7 << 0;
    // Selector 8 reads the type set by the precipitation key, so this row covers the shared field
    // too.
    QTest::newRow("precipitation 5") << "precipitationUnitsMenu" << QVariant(5) << 8 << 1;
}

void tst_Units::set_units()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, selector);
    QFETCH(int, expected);

    NivoUnits model;
    model.w_units_type = 2;
    model.winddirection_units_type = 2;
    // Humidity has no menu key among the rows; it starts at 5 so that the reset to 0 by
    // set_units() is visible in each of them.
    model.rh_units_type = 5;
    // The value comes first and the key second. It has to be stored before set_units(), which
    // takes the types from the settings.
    SettingsStore::sharedInstance()->setObject(value, key);
    model.set_units();
    QCOMPARE(model.get_units(DataSelector(selector)), expected);
    QCOMPARE(model.rh_units_type, 0);
}

void tst_Units::labels_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("delta");
    QTest::addColumn<QString>("speech");

    // An unsupported combination returns a message as its text, and each function has its own, so
    // a mix-up between the functions would fail the comparison.
    const QString badLabel =
        QStringLiteral("Bad Selector to NivoController:getUnitsString:selector");
    const QString badDelta =
        QStringLiteral("Bad Selector to NivoController:getUnitsDeltaString:selector");
    const QString badSpeech =
        QStringLiteral("Bad Selector to NivoController:getUnitsStringSpeech:selector");

    QTest::newRow("temperature C") << 1 << 0 << "°C"
                                   << "°C/h"
                                   << "degrees centigrade";
    QTest::newRow("dew point F") << 2 << 1 << "°F"
                                 << "°F/h"
                                 << "degrees faarenheit";
    QTest::newRow("temperature type 3") << 1 << 3 << "°F"
                                        << "°F/h"
                                        << "degrees faarenheit";
    // Type 3 still counts as Fahrenheit in the row above; type 4 is the first that is rejected.
    QTest::newRow("temperature type 4") << 1 << 4 << badLabel << badDelta << badSpeech;
    // Windchill has a unit label but neither a per-hour nor a spoken text, so those two columns
    // expect the messages even for valid types.
    QTest::newRow("windchill C") << 3 << 0 << "°C" << badDelta << badSpeech;
    QTest::newRow("windchill F") << 3 << 2 << "°F" << badDelta << badSpeech;
    QTest::newRow("pressure mBar") << 4 << 0 << "mBar"
                                   << "mBar/h"
                                   << "millibars";
    QTest::newRow("pressure in Hg") << 4 << 1 << "in Hg"
                                    << "in Hg/h"
                                    << "inches of mercury";
    QTest::newRow("pressure type 2") << 4 << 2 << "in Hg"
                                     << "in Hg/h"
                                     << "inches of mercury";
    // hPa is type 4 here, the value set_units() produces, and not the menu position 2.
    QTest::newRow("pressure hPa") << 4 << 4 << "hPa"
                                  << "hPa/h"
                                  << "hectopascals";
    QTest::newRow("pressure type 5") << 4 << 5 << badLabel << badDelta << badSpeech;
    QTest::newRow("wind km/h") << 5 << 0 << "km/h"
                               << "km/h/h"
                               << "kilometres per hour";
    QTest::newRow("wind MPH") << 5 << 1 << "MPH"
                              << "MPH/h"
                              << "miles per hour";
    QTest::newRow("wind knots") << 5 << 2 << "Knots"
                                << "Knots/h"
                                << "knots";
    // The texts are compared character by character, so the leading space in the spoken form is
    // part of the expected result.
    QTest::newRow("wind m/s") << 5 << 3 << "m/s"
                              << "m/s/h"
                              << " meters per second";
    QTest::newRow("wind type 4") << 5 << 4 << badLabel << badDelta << badSpeech;
    QTest::newRow("direction degrees") << 6 << 0 << "degrees" << badDelta << badSpeech;
    QTest::newRow("direction compass") << 6 << 1 << "" << badDelta << badSpeech;
    QTest::newRow("direction 4-point") << 6 << 2 << "" << badDelta << badSpeech;
    QTest::newRow("precipitation mm") << 7 << 0 << "mm" << badDelta << badSpeech;
    QTest::newRow("cumulative in") << 8 << 1 << "in" << badDelta << badSpeech;
    QTest::newRow("RH") << 9 << 0 << "%" << badDelta << badSpeech;
    QTest::newRow("selector 0") << 0 << 0 << badLabel << badDelta << badSpeech;
    QTest::newRow("selector 11") << 11 << 0 << badLabel << badDelta << badSpeech;
}

void tst_Units::labels()
{
    QFETCH(int, selector);
    QFETCH(int, units);
    QFETCH(QString, label);
    QFETCH(QString, delta);
    QFETCH(QString, speech);
    QCOMPARE(UnitLabels::getUnitsString(DataSelector(selector), units), label);
    QCOMPARE(UnitLabels::getUnitsDeltaString(DataSelector(selector), units), delta);
    QCOMPARE(UnitLabels::getUnitsStringSpeech(DataSelector(selector), units), speech);

    // Worked out here instead of in a column, because only selectors 7 and 8 have such a text. For
    // cumulative precipitation with type 1 the plain label is "in" while this one is "inches".
    const QString abs =
        selector == 7 || selector == 8
            ? (units == 0 ? QStringLiteral("mm") : QStringLiteral("inches"))
            : QStringLiteral("Bad Selector to NivoController:getUnitsStringAbs:selector");
    QCOMPARE(UnitLabels::getUnitsStringAbs(DataSelector(selector), units), abs);
}

void tst_Units::windChill_data()
{
    QTest::addColumn<float>("temperature");
    QTest::addColumn<float>("wind");

    // With no wind the formula gives 33 - 28 x 0.045 x 10.45, about 19.8, which is warmer than the
    // air, so the result has to be held at 5.
    QTest::newRow("5 C calm") << 5.0f << 0.0f;
    QTest::newRow("5 C at 30 km/h") << 5.0f << 30.0f;
    QTest::newRow("-10 C at 50 km/h") << -10.0f << 50.0f;
    // Above 33 degrees the wind term changes sign: the formula gives about 35.6, and the cap
    // brings it back to 35.
    QTest::newRow("35 C at 20 km/h") << 35.0f << 20.0f;
    // At 33 degrees the difference is zero, so the result is 33 whatever the wind.
    QTest::newRow("33 C") << 33.0f << 40.0f;
}

void tst_Units::windChill()
{
    QFETCH(float, temperature);
    QFETCH(float, wind);
    const double v = wind;
    // Repeats the formula in double and narrows once at the end. The comparison below then takes
    // the smaller of this and the air temperature, since wind chill may not exceed it.
    const float w = float(33.0 + (double(temperature) - 33.0) * 0.045 *
                                     (10.45 + 5.27 * std::sqrt(v) - 0.28 * v));
    const float result = WeatherAlgorithms::sharedInstance()->calcWindChillInC(temperature, wind);
    QCOMPARE(result, std::min(w, temperature));
    QVERIFY(result <= temperature);
    if (QTest::currentDataTag() == QByteArrayLiteral("5 C calm"))
        QCOMPARE(result, 5.0f);
    // Here the formula gives about -6, so this row shows that the result is not simply the capped
    // air temperature.
    if (QTest::currentDataTag() == QByteArrayLiteral("5 C at 30 km/h"))
        QVERIFY(result < 5.0f);
}

void tst_Units::relativeHumidity_data()
{
    QTest::addColumn<float>("temperature");
    QTest::addColumn<float>("dewpoint");
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");

    // Equal bounds demand exactly 100, while the other rows allow a small range around the
    // expected humidity.
    QTest::newRow("saturated") << 20.0f << 20.0f << 100.0f << 100.0f;
    QTest::newRow("20/10") << 20.0f << 10.0f << 52.0f << 53.0f;
    // The lower bound of 100.5 requires that the result is not cut off at 100 when the dew point
    // lies above the temperature.
    QTest::newRow("dew point above temperature") << 10.0f << 12.0f << 100.5f << 120.0f;
    QTest::newRow("frost") << -5.0f << -10.0f << 67.0f << 70.0f;
}

void tst_Units::relativeHumidity()
{
    QFETCH(float, temperature);
    QFETCH(float, dewpoint);
    QFETCH(float, low);
    QFETCH(float, high);
    const float rh = WeatherAlgorithms::sharedInstance()->calcRHInC(temperature, dewpoint);
    // Prints the computed humidity on failure, which a bare range check would not show.
    QVERIFY2(rh >= low && rh <= high, qPrintable(QString::number(rh)));
}

QTEST_GUILESS_MAIN(tst_Units)
#include "tst_Units.moc"
