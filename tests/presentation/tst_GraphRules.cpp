/*
 * Tests the calculations that come before any drawing of a graph. A slider position becomes a
 * number of days, and that becomes a length in quarter-hour slots, which sets the plot step and
 * the time ticks. On the other axis, sensibleRange rounds the data's extremes to an AxisRange,
 * which axisLabels turns into texts and positions. The functions get their inputs as arguments, so
 * the rows can be read as worked examples.
 */
#include "TestProfile.h"
#include "presentation/GraphRules.h"

#include <QtTest>

using namespace GraphRules;

// Lets an AxisRange travel as a column of test data. The macro must stand outside any namespace,
// hence the full name.
Q_DECLARE_METATYPE(GraphRules::AxisRange)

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
    void timeTicks_data();
    void timeTicks();
};

void tst_GraphRules::spans_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("scale");
    QTest::addColumn<unsigned>("length");
    // A day has 96 quarter hours, and the length is the number of steps between the first and the
    // last slot: 50 x 96 - 1 = 4799.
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
    // Also checks the way back, so the two functions must stay inverses for all five positions.
    QCOMPARE(sliderForScale(scale), slider);
    QCOMPARE(displayLengthForScale(scale), length);
}

void tst_GraphRules::drawSteps_data()
{
    QTest::addColumn<unsigned>("length");
    // Selectors are stored as int in the tables and cast back to DataSelector in the tests.
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("step");
    QTest::newRow("1 day") << 95u << int(SelectorTemperature) << 1;
    QTest::newRow("7 days") << 671u << int(SelectorTemperature) << 10;
    QTest::newRow("14 days") << 1343u << int(SelectorPressure) << 10;
    QTest::newRow("28 days") << 2687u << int(SelectorRH) << 10;
    // The step counts slots: at 20, a length of 4799 leaves about 240 points to draw.
    QTest::newRow("50 days") << 4799u << int(SelectorTemperature) << 20;
    // The rain rate keeps every slot whatever the span. With a step of 20, a shower of one quarter
    // hour would mostly fall between two drawn points, whereas the running daily total in the next
    // row still shows it.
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
    QTest::addColumn<int>("units");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("lo");
    QTest::addColumn<float>("hi");
    QTest::addColumn<float>("step");
    // Equal extremes would give an axis without height, so it is opened by 2 on each side.
    QTest::newRow("flat temperature")
        << int(SelectorTemperature) << 0 << 20.0f << 20.0f << 18.0f << 22.0f << 1.0f;
    // The lower end stops at 0 although the data goes to -0.4.
    QTest::newRow("wind from below zero")
        << int(SelectorWindspeed) << 0 << 9.6f << -0.4f << 0.0f << 10.0f << 2.0f;
    // Both ends move outwards to multiples of the step: 29.87 goes down to 29.85 and 30.12 up to
    // 30.15.
    QTest::newRow("pressure in inches")
        << int(SelectorPressure) << 1 << 30.12f << 29.87f << 29.85f << 30.15f << 0.05f;
    QTest::newRow("pressure in mBar")
        << int(SelectorPressure) << 0 << 1013.4f << 1002.6f << 1002.0f << 1014.0f << 2.0f;
    QTest::newRow("pressure on a stormy day")
        << int(SelectorPressure) << 4 << 997.0f << 973.0f << 970.0f << 1000.0f << 5.0f;
    // Without rain the axis still reaches up to 2, so it has a height and labels.
    QTest::newRow("no rain: a low axis")
        << int(SelectorPrecipitation) << 0 << 0.0f << 0.0f << 0.0f << 2.0f << 0.5f;
    // The ends are rounded away from the data below zero too: -2.5 goes down to -4 and 4.5 up to
    // 6.
    QTest::newRow("around freezing")
        << int(SelectorTemperature) << 0 << 4.5f << -2.5f << -4.0f << 6.0f << 2.0f;
    QTest::newRow("a peak just above a whole number stays inside")
        << int(SelectorCumulativePrecipitation) << 0 << 4.32f << 0.0f << 0.0f << 5.0f << 1.0f;
    // The span of 24 takes a step of 5, so -7 goes to -10 and 17 to 20.
    QTest::newRow("a day from -7 to 17")
        << int(SelectorTemperature) << 0 << 17.0f << -7.0f << -10.0f << 20.0f << 5.0f;
    // Values already on a multiple of the step stay put; no spare step is added above or below.
    QTest::newRow("already round")
        << int(SelectorDewpoint) << 0 << 8.0f << 0.0f << 0.0f << 8.0f << 2.0f;
    QTest::newRow("humidity is always 0-100")
        << int(SelectorRH) << 0 << 80.0f << 60.0f << 0.0f << 100.0f << 20.0f;
}

void tst_GraphRules::sensibleRange()
{
    QFETCH(int, selector);
    QFETCH(int, units);
    QFETCH(float, maximum);
    QFETCH(float, minimum);
    QFETCH(float, lo);
    QFETCH(float, hi);
    QFETCH(float, step);
    const AxisRange range =
        GraphRules::sensibleRange(maximum, minimum, DataSelector(selector), units);
    // QCOMPARE allows floats a tiny relative difference, which values such as 29.85 need because
    // they have no exact binary form.
    QCOMPARE(range.lo, lo);
    QCOMPARE(range.hi, hi);
    QCOMPARE(range.step, step);
    // The lower end may lie above the data only where the axis is cut off at 0, as for the wind at
    // -0.4; humidity is exempt because its range is fixed. The upper end has no exception.
    QVERIFY(range.lo <= minimum || selector == SelectorRH || range.lo == 0);
    QVERIFY(range.hi >= maximum);
}

void tst_GraphRules::filterLimit_data()
{
    QTest::addColumn<float>("f");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<float>("limit");
    QTest::newRow("off") << 0.0f << false << 0.0f;
    // A very small value counts as off and gives an empty optional, not a huge limit.
    QTest::newRow("too little to matter") << 0.01f << false << 0.0f;
    // The limit shrinks as the value grows: 1.5 at one half, and 0.07 at full, where it does not
    // reach zero.
    QTest::newRow("half") << 0.5f << true << 1.5f;
    QTest::newRow("full: the smallest step") << 1.0f << true << 0.07f;
}

void tst_GraphRules::filterLimit()
{
    QFETCH(float, f);
    QFETCH(bool, filtered);
    QFETCH(float, limit);
    const std::optional<float> got = GraphRules::filterLimit(f);
    // Checked first, because reading the value of an empty optional is undefined.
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
    // One component above 0.8 is enough for black text, even if the other two are dark.
    QTest::newRow("one light component")
        << QColor::fromRgbF(0.1f, 0.1f, 0.81f) << QColor(Qt::black);
    QTest::newRow("dark blue") << QColor::fromRgbF(0.1f, 0.1f, 0.3f) << QColor(Qt::white);
    // The limit itself does not count as light: exactly 0.8 in all components still gets white
    // text.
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
    // The meaning of the number depends on the quantity: 1 is Fahrenheit for temperature, inHg for
    // pressure and in/h for rain.
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("title");
    QTest::newRow("temperature F") << int(SelectorTemperature) << 1 << "Temperature (\u00b0F)";
    QTest::newRow("dew point C") << int(SelectorDewpoint) << 0 << "Dew Point (\u00b0C)";
    QTest::newRow("windchill C") << int(SelectorWindchill) << 0 << "Wind Chill (\u00b0C)";
    QTest::newRow("pressure mBar") << int(SelectorPressure) << 0 << "Pressure (mbar)";
    QTest::newRow("pressure inches") << int(SelectorPressure) << 1 << "Pressure (inHg)";
    QTest::newRow("pressure hPa") << int(SelectorPressure) << 4 << "Pressure (hPa)";
    QTest::newRow("wind km/h") << int(SelectorWindspeed) << 0 << "Wind Speed (km/h)";
    QTest::newRow("wind knots") << int(SelectorWindspeed) << 2 << "Wind Speed (knots)";
    // A direction has no unit in its title, whatever number is passed.
    QTest::newRow("direction") << int(SelectorWinddirection) << 1 << "Wind Direction";
    QTest::newRow("rain inches") << int(SelectorPrecipitation) << 1 << "Precipitation (in/h)";
    QTest::newRow("daily rain mm")
        << int(SelectorCumulativePrecipitation) << 0 << "Daily Precipitation (mm)";
    QTest::newRow("humidity") << int(SelectorRH) << 0 << "Relative Humidity (%)";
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
    // In the order lowest label, highest label, step.
    QTest::addColumn<AxisRange>("range");
    QTest::addColumn<QStringList>("texts");   // bottom to top
    QTest::newRow("temperature") << int(SelectorTemperature) << 0 << AxisRange{-4, 12, 4}
                                 << QStringList{"-4", "0", "4", "8", "12"};
    QTest::newRow("pressure mBar")
        << int(SelectorPressure) << 0 << AxisRange{1002, 1014, 2}
        << QStringList{"1002", "1004", "1006", "1008", "1010", "1012", "1014"};
    // The number of decimals is fixed for the axis, so 29.90 and 30.00 keep their zeros. Six steps
    // of 0.05 must give seven labels, with the top one not lost to float rounding.
    QTest::newRow("pressure inches")
        << int(SelectorPressure) << 1 << AxisRange{29.85f, 30.15f, 0.05f}
        << QStringList{"29.85", "29.90", "29.95", "30.00", "30.05", "30.10", "30.15"};
    QTest::newRow("rain") << int(SelectorPrecipitation) << 0 << AxisRange{0, 2, 0.5f}
                          << QStringList{"0.0", "0.5", "1.0", "1.5", "2.0"};
    // A negative step turns the axis round: 360 is at the bottom and 0 at the top, so the labels
    // read N, W, S, E, N upwards.
    QTest::newRow("direction") << int(SelectorWinddirection) << 0 << AxisRange{360, 0, -90}
                               << QStringList{"N", "W", "S", "E", "N"};
}

void tst_GraphRules::axisLabels()
{
    QFETCH(int, selector);
    QFETCH(int, units);
    QFETCH(AxisRange, range);
    QFETCH(QStringList, texts);
    // The plot is 200 high with 14 kept free at each end, which leaves 172. Five labels are then
    // 43 apart, at 14, 57, 100, 143 and 186, counted from the bottom.
    const std::vector<AxisLabel> labels =
        GraphRules::axisLabels(DataSelector(selector), units, range, 200);
    QStringList got;
    for (const AxisLabel &label : labels)
        got.append(label.text);
    QCOMPARE(got, texts);
    // Evenly from the bottom of the plot (14) to its top (186), each at its tick.
    for (size_t k = 0; k < labels.size(); ++k)
        QCOMPARE(labels[k].y, 14 + 172.0 * double(k) / double(labels.size() - 1));
}

void tst_GraphRules::timeTicks_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("texts");   // the labelled ticks, oldest first
    QTest::addColumn<int>("dayLines");
    // Up to Wednesday 4 March 2026, 18:00.
    QTest::newRow("1 day: every third hour, the day's date at midnight")
        << 1 << 420.0
        << QStringList{"21:00", "Wed 4 Mar", "03:00", "06:00", "09:00", "12:00", "15:00", "18:00"}
        << 1;
    // Seven days back from 18:00 on 4 March is the evening of 25 February, so the first midnight
    // is that of the 26th.
    QTest::newRow("7 days: weekday and date at each midnight")
        << 7 << 692.0 << QStringList{"Thu 26 Feb", "Fri 27 Feb", "Sat 28 Feb", "Sun 1 Mar",
                                     "Mon 2 Mar",  "Tue 3 Mar",  "Wed 4 Mar"}
        << 7;
    // The same days as in the row above with less room for each, so the weekday is left out.
    QTest::newRow("7 days, narrower: the dates")
        << 7 << 440.0
        << QStringList{"26 Feb", "27 Feb", "28 Feb", "1 Mar", "2 Mar", "3 Mar", "4 Mar"} << 7;
    // Only Mondays are labelled, but each of the 28 midnights still gets its line.
    QTest::newRow("28 days: Mondays")
        << 28 << 480.0 << QStringList{"9 Feb", "16 Feb", "23 Feb", "2 Mar"} << 28;
    QTest::newRow("50 days: Mondays")
        << 50 << 480.0
        << QStringList{"19 Jan", "26 Jan", "2 Feb", "9 Feb", "16 Feb", "23 Feb", "2 Mar"} << 50;
}

void tst_GraphRules::timeTicks()
{
    QFETCH(int, scale);
    QFETCH(double, width);
    QFETCH(QStringList, texts);
    QFETCH(int, dayLines);
    // Day and month names come from the default locale; the C locale keeps them English on every
    // machine.
    QLocale::setDefault(QLocale::c());
    const QDateTime newest(QDate(2026, 3, 4), QTime(18, 0));
    // One day is 95 slots, so that window opens at 18:15 on the day before. That is why its ticks
    // start with 21:00 and 18:00 appears only once, at the right edge.
    const unsigned length = displayLengthForScale(scale);
    const std::vector<TimeTick> ticks = GraphRules::timeTicks(scale, newest, width, length);
    QStringList got;
    int days = 0;
    // Ticks must lie strictly right of the margin and move to the right, while the last may sit
    // exactly on the right edge.
    double previous = leftMargin;
    for (const TimeTick &tick : ticks) {
        if (!tick.text.isEmpty())
            got.append(tick.text);
        // Day lines are counted apart from the texts, since a tick may have a line and no label.
        days += tick.dayLine ? 1 : 0;
        QVERIFY(tick.x > previous && tick.x <= width);
        previous = tick.x;
    }
    QCOMPARE(got, texts);
    QCOMPARE(days, dayLines);
    // Midnight of 4 March lies 18 hours (72 slots) left of the right edge.
    const auto midnight = std::find_if(ticks.begin(), ticks.end(), [](const TimeTick &tick) {
        return tick.dayLine && tick.x > 0 && tick.text.contains(QStringLiteral("4 Mar"));
    });
    // The rows for 28 and 50 days label only Mondays, so no text there contains 4 Mar and the
    // position is checked for the shorter spans alone.
    if (midnight != ticks.end())
        QCOMPARE(midnight->x, width - 72 * (width - leftMargin) / double(length));
}

QTEST_GUILESS_MAIN(tst_GraphRules)
#include "tst_GraphRules.moc"
