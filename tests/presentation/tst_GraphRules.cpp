#include "TestProfile.h"
#include "presentation/GraphRules.h"

#include <QtTest>

using namespace GraphRules;

// The numbers behind a graph: span, plot step, axis range, smoothing, colours and texts.
class tst_GraphRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spans_data();
    void spans();
    void drawSteps_data();
    void drawSteps();
    void sensibleRange_data();
    void sensibleRange();
    void filterLimit_data();
    void filterLimit();
    void textColour_data();
    void textColour();
    void titles_data();
    void titles();
    void axisLabels_data();
    void axisLabels();
    void dayLines_data();
    void dayLines();
    void timeLabels_data();
    void timeLabels();
};

void tst_GraphRules::spans_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("scale");
    QTest::addColumn<unsigned>("length");
    QTest::newRow("50 days") << 0 << 50 << 4799u;
    QTest::newRow("28 days") << 1 << 28 << 2687u;
    QTest::newRow("14 days") << 2 << 14 << 1343u;
    QTest::newRow("7 days") << 3 << 7 << 671u;
    QTest::newRow("1 day") << 4 << 1 << 95u;
}

void tst_GraphRules::spans()
{
    QFETCH(int, slider);
    QFETCH(int, scale);
    QFETCH(unsigned, length);
    QCOMPARE(scaleForSlider(slider), scale);
    QCOMPARE(sliderForScale(scale), slider);
    QCOMPARE(displayLengthForScale(scale), length);
}

void tst_GraphRules::drawSteps_data()
{
    QTest::addColumn<unsigned>("length");
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("step");
    QTest::newRow("1 day") << 95u << int(SelectorTemperature) << 1;
    QTest::newRow("7 days") << 671u << int(SelectorTemperature) << 10;
    QTest::newRow("14 days") << 1343u << int(SelectorPressure) << 10;
    QTest::newRow("28 days") << 2687u << int(SelectorRH) << 10;
    QTest::newRow("50 days") << 4799u << int(SelectorTemperature) << 20;
    QTest::newRow("50 days of rain rate") << 4799u << int(SelectorPrecipitation) << 1;
    QTest::newRow("50 days of daily rain") << 4799u << int(SelectorCumulativePrecipitation) << 20;
}

void tst_GraphRules::drawSteps()
{
    QFETCH(unsigned, length);
    QFETCH(int, selector);
    QFETCH(int, step);
    QCOMPARE(drawStep(length, DataSelector(selector)), step);
    // Scrolling moves by the line graphs' step whatever the quantity.
    QCOMPARE(scrollStep(length), drawStep(length, SelectorTemperature));
}

void tst_GraphRules::sensibleRange_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("pressureUnits");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("lo");
    QTest::addColumn<float>("hi");
    QTest::newRow("flat temperature")
        << int(SelectorTemperature) << 0 << 20.0f << 20.0f << 18.0f << 22.0f;
    QTest::newRow("wind from below zero")
        << int(SelectorWindspeed) << 0 << 9.6f << -0.4f << 0.0f << 12.0f;
    QTest::newRow("pressure in inches keeps its range")
        << int(SelectorPressure) << 1 << 30.12f << 29.87f << 29.87f << 30.12f;
    QTest::newRow("pressure in mBar")
        << int(SelectorPressure) << 0 << 1013.4f << 1002.6f << 1002.0f << 1014.0f;
    QTest::newRow("no rain") << int(SelectorPrecipitation) << 0 << 0.0f << 0.0f << 0.0f << 4.0f;
    QTest::newRow("half rounds toward zero")
        << int(SelectorTemperature) << 0 << 4.5f << -2.5f << -3.0f << 5.0f;
    QTest::newRow("a peak just above a whole number stays inside")
        << int(SelectorCumulativePrecipitation) << 0 << 4.32f << 0.0f << 0.0f << 8.0f;
    QTest::newRow("a low just below a whole number stays inside")
        << int(SelectorTemperature) << 0 << 12.0f << -3.2f << -4.0f << 12.0f;
    QTest::newRow("already quarters") << int(SelectorDewpoint) << 0 << 8.0f << 0.0f << 0.0f << 8.0f;
}

void tst_GraphRules::sensibleRange()
{
    QFETCH(int, selector);
    QFETCH(int, pressureUnits);
    QFETCH(float, maximum);
    QFETCH(float, minimum);
    QFETCH(float, lo);
    QFETCH(float, hi);
    const AxisRange range =
        GraphRules::sensibleRange(maximum, minimum, DataSelector(selector), pressureUnits);
    QCOMPARE(range.lo, lo);
    QCOMPARE(range.hi, hi);
}

void tst_GraphRules::filterLimit_data()
{
    QTest::addColumn<float>("f");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<float>("limit");
    QTest::newRow("off") << 0.0f << false << 0.0f;
    QTest::newRow("too little to matter") << 0.01f << false << 0.0f;
    QTest::newRow("half") << 0.5f << true << 1.5f;
    QTest::newRow("full: the smallest step") << 1.0f << true << 0.07f;
}

void tst_GraphRules::filterLimit()
{
    QFETCH(float, f);
    QFETCH(bool, filtered);
    QFETCH(float, limit);
    const std::optional<float> got = GraphRules::filterLimit(f);
    QCOMPARE(got.has_value(), filtered);
    if (filtered)
        QCOMPARE(*got, limit);
}

void tst_GraphRules::textColour_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("light yellow") << QColor::fromRgbF(0.9f, 0.85f, 0.3f) << QColor(Qt::black);
    QTest::newRow("one light component")
        << QColor::fromRgbF(0.1f, 0.1f, 0.81f) << QColor(Qt::black);
    QTest::newRow("dark blue") << QColor::fromRgbF(0.1f, 0.1f, 0.3f) << QColor(Qt::white);
    QTest::newRow("grey at the limit") << QColor::fromRgbF(0.8f, 0.8f, 0.8f) << QColor(Qt::white);
}

void tst_GraphRules::textColour()
{
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QCOMPARE(textColourFor(background), text);
}

void tst_GraphRules::titles_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("title");
    QTest::newRow("temperature F") << int(SelectorTemperature) << 1 << "Temperature F";
    QTest::newRow("dew point C") << int(SelectorDewpoint) << 0 << "Dewpoint C";
    QTest::newRow("windchill C") << int(SelectorWindchill) << 0 << "Wind Chill C";
    QTest::newRow("pressure mBar") << int(SelectorPressure) << 0 << "Pressure mB";
    QTest::newRow("pressure inches") << int(SelectorPressure) << 1 << "Pressure in Hg";
    QTest::newRow("pressure hPa") << int(SelectorPressure) << 4 << "Pressure in hPa";
    QTest::newRow("wind km/h") << int(SelectorWindspeed) << 0 << "Wind Speed  km/h";
    QTest::newRow("wind knots") << int(SelectorWindspeed) << 2 << "Wind Speed Knots";
    QTest::newRow("direction") << int(SelectorWinddirection) << 1 << "Wind Direction Degrees";
    QTest::newRow("rain inches") << int(SelectorPrecipitation) << 1 << "Precipitation in/h";
    QTest::newRow("daily rain mm")
        << int(SelectorCumulativePrecipitation) << 0 << "Precipitation mm/h 24h";
    QTest::newRow("humidity") << int(SelectorRH) << 0 << "Relative Humidity";
}

void tst_GraphRules::titles()
{
    TestProfile profile;
    QFETCH(int, selector);
    QFETCH(int, units);
    QFETCH(QString, title);
    QCOMPARE(GraphRules::title(DataSelector(selector), units), title);
}

void tst_GraphRules::axisLabels_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("units");
    QTest::addColumn<float>("lo");
    QTest::addColumn<float>("hi");
    QTest::addColumn<QStringList>("texts");   // bottom to top
    QTest::newRow("temperature") << int(SelectorTemperature) << 0 << -4.0f << 12.0f
                                 << QStringList{"-4", "0", "4", "8", "12"};
    QTest::newRow("pressure mBar") << int(SelectorPressure) << 0 << 1002.0f << 1014.0f
                                   << QStringList{"1002", "1005", "1008", "1011", "1014"};
    QTest::newRow("pressure inches") << int(SelectorPressure) << 1 << 29.8f << 30.2f
                                     << QStringList{"29.8", "29.9", "30.0", "30.1", "30.2"};
    QTest::newRow("direction") << int(SelectorWinddirection) << 0 << 360.0f << 0.0f
                               << QStringList{"N", "W", "S", "E", "N"};
}

void tst_GraphRules::axisLabels()
{
    QFETCH(int, selector);
    QFETCH(int, units);
    QFETCH(float, lo);
    QFETCH(float, hi);
    QFETCH(QStringList, texts);
    const std::vector<AxisLabel> labels =
        GraphRules::axisLabels(DataSelector(selector), units, {lo, hi}, 200);
    QStringList got;
    for (const AxisLabel &label : labels)
        got.append(label.text);
    QCOMPARE(got, texts);
    const std::vector<double> heights{8, 50, 93, 136, 178};
    for (size_t k = 0; k < labels.size(); ++k)
        QCOMPARE(labels[k].y, heights[k]);
}

void tst_GraphRules::dayLines_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<double>("width");
    QTest::addColumn<QList<double>>("lines");
    // 7 days over 692 points: 96 points a day, one point a 15-minute slot.
    QTest::newRow("7 days, 18:00: next midnight 24 slots on")
        << 7 << QTime(18, 0) << 692.0 << QList<double>{44, 140, 236, 332, 428, 524, 620};
    QTest::newRow("7 days, just after midnight")
        << 7 << QTime(0, 10) << 692.0 << QList<double>{115, 211, 307, 403, 499, 595, 691};
    QTest::newRow("one day: the quarters")
        << 1 << QTime(9, 0) << 420.0 << QList<double>{120, 220, 320};
}

void tst_GraphRules::dayLines()
{
    QFETCH(int, scale);
    QFETCH(QTime, time);
    QFETCH(double, width);
    QFETCH(QList<double>, lines);
    const std::vector<double> got =
        GraphRules::dayLines(dayLineCount(scale), QDateTime(QDate(2026, 3, 4), time), width);
    QCOMPARE(QList<double>(got.begin(), got.end()), lines);
}

void tst_GraphRules::timeLabels_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<double>>("xs");
    // Wednesday 4 March 2026, 18:00.
    QTest::newRow("one day: hours") << 1 << 420.0 << QStringList{"00:00", "06:00", "12:00", "18:00"}
                                    << QList<double>{94, 194, 294, 394};
    QTest::newRow("7 days, wide: weekday, day and month")
        << 7 << 692.0 << QStringList{"Thu 26 Feb", "Fri 27 Feb", "Sat 28 Feb", "Sun 01 Mar",
                                     "Mon 02 Mar", "Tue 03 Mar", "Wed 04 Mar"}
        << QList<double>{44, 140, 236, 332, 428, 524, 620};
    QTest::newRow("7 days, narrower: weekdays")
        << 7 << 412.0 << QStringList{"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"}
        << QList<double>{34, 90, 146, 202, 258, 314, 370};
    QTest::newRow("28 days over 200 points: every fourth day by number")
        << 28 << 200.0 << QStringList{"05", "09", "13", "17", "21", "25", "01"} << QList<double>{};
    QTest::newRow("too narrow for labels") << 14 << 60.0 << QStringList{} << QList<double>{};
}

void tst_GraphRules::timeLabels()
{
    QFETCH(int, scale);
    QFETCH(double, width);
    QFETCH(QStringList, texts);
    QFETCH(QList<double>, xs);
    const QDateTime date(QDate(2026, 3, 4), QTime(18, 0));
    const std::vector<double> lines = GraphRules::dayLines(dayLineCount(scale), date, width);
    const std::vector<TimeLabel> labels = GraphRules::timeLabels(scale, date, width, lines);
    QStringList got;
    QList<double> at;
    for (const TimeLabel &label : labels) {
        got.append(label.text);
        at.append(label.x);
    }
    QCOMPARE(got, texts);
    if (!xs.isEmpty())
        QCOMPARE(at, xs);
}

QTEST_GUILESS_MAIN(tst_GraphRules)
#include "tst_GraphRules.moc"
