/*
 * Feeds hand-made weather samples to CurrentReading and checks what it reports in metric, in the
 * person's units and as a change since an hour earlier. The change test runs once for each row of
 * its data function. The NivoUnits object is made before the reading and changed while the reading
 * is in use.
 */
#include "datastore/CurrentReading.h"
#include "datastore/NivoUnits.h"

#include <QtTest>

// The current reading on its own: what a start's newest sample sets, the person's units, and
// the change over the hour when the hour before is known or not.
class tst_CurrentReading final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newestSampleKeepsWhatItDoesNotCarry();
    void change_data();
    void change();
};

namespace {
// Dew point and wind chill follow the temperature, so sample(10, ...) has a wind chill of 9.
WeatherSample sample(float temperature, int validation)
{
    WeatherSample s;
    s.temperature_C = temperature;
    s.dewpoint_C = temperature - 5;
    s.windchill_C = temperature - 1;
    s.rh = 60;
    s.pressure_mB = 1010;
    s.windspeed_kmh = 20;
    s.winddirection_degrees = 270;
    s.precipitation_mm = 1.5f;
    s.validation = validation;
    return s;
}
}   // namespace

void tst_CurrentReading::newestSampleKeepsWhatItDoesNotCarry()
{
    NivoUnits units;
    CurrentReading current(units);
    current.takeReading(sample(10, SampleReal));
    WeatherSample newest = sample(20, SampleSynthesized);
    newest.windchill_C = -40;
    newest.rh = 5;
    newest.precipitation_mm = 9;
    current.takeNewest(newest);
    QCOMPARE(current.metric(SelectorTemperature), 20.0f);
    QCOMPARE(current.metric(SelectorWinddirection), 270.0f);
    QCOMPARE(current.validation(), int(SampleSynthesized));
    // Wind chill, RH and precipitation stay those of the reading before.
    QCOMPARE(current.metric(SelectorWindchill), 9.0f);
    QCOMPARE(current.metric(SelectorRH), 60.0f);
    QCOMPARE(current.metric(SelectorPrecipitation), 1.5f);

    // Set after the reading was built, so converted() has to use the units as they are when it is
    // called: 20 * 1.8 + 32 = 68.
    units.t_units_type = 1;
    QCOMPARE(current.converted(SelectorTemperature), 68.0f);
    QCOMPARE(current.converted(SelectorWinddirection), 270.0f);
    QCOMPARE(current.converted(DataSelector(42)), 0.0f);
}

void tst_CurrentReading::change_data()
{
    QTest::addColumn<int>("hourAgoValidation");
    QTest::addColumn<int>("selector");
    QTest::addColumn<float>("change");
    QTest::newRow("reading an hour ago") << int(SampleReal) << int(SelectorTemperature) << 2.0f;
    QTest::newRow("synthesized an hour ago")
        << int(SampleSynthesized) << int(SelectorPressure) << 0.0f;
    QTest::newRow("RH") << int(SampleReal) << int(SelectorRH) << 0.0f;
    // Without a usable sample an hour ago the change is the marker 10000000, not a difference. A
    // synthesized sample still counts as known.
    QTest::newRow("empty an hour ago")
        << int(SampleEmpty) << int(SelectorTemperature) << 10000000.0f;
    QTest::newRow("void an hour ago") << int(SampleVoid) << int(SelectorTemperature) << 10000000.0f;
    // A direction gives the negative marker even when both samples are known.
    QTest::newRow("direction") << int(SampleReal) << int(SelectorWinddirection) << -10000000.0f;
}

void tst_CurrentReading::change()
{
    QFETCH(int, hourAgoValidation);
    QFETCH(int, selector);
    QFETCH(float, change);
    NivoUnits units;
    CurrentReading current(units);
    // 12 against 10 gives the 2 of the first row; RH and pressure are equal in both samples, so
    // their change is 0.
    current.takeReading(sample(12, SampleReal));
    QCOMPARE(current.changeSince(sample(10, hourAgoValidation), DataSelector(selector)), change);
}

QTEST_GUILESS_MAIN(tst_CurrentReading)
#include "tst_CurrentReading.moc"
