/*
 * Draws graphs from records of March 2007 that have passed through a month file and a real data
 * manager, and checks the result. Fixture writes the records, sets the clock to 06:00 on 10 March
 * and starts the manager; its graph() hands out a NivoGraph tied to the fixture's samples and
 * control. Tests change settings, call render(), and then look at the picture or at what the graph
 * kept of that drawing: texts, plotted points, legend and axis range. Others cover the web JPEGs,
 * a frozen copy drawn on another thread, and value ranges compared without drawing.
 */
#include "DataStoreTestProfile.h"
#include "datastore/MonthDictionary.h"
#include "datastore/NivoDataManager.h"
#include "datastore/PeriodAggregates.h"
#include "presentation/GraphControl.h"
#include "presentation/GraphRules.h"
#include "presentation/GraphSamples.h"
#include "presentation/NivoGraph.h"
#include "presentation/WebGraph.h"
#include "settings/SettingsStore.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QThread>
#include <QtTest>
#include <memory>

// Graphs drawn from a real data manager's cache: what they show, where, and in which style.
class tst_NivoGraph final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelsReadableOnTheBackground_data();
    void labelsReadableOnTheBackground();
    void followsTheDesktopPaletteUnlessChosen_data();
    void followsTheDesktopPaletteUnlessChosen();
    void noPlaceInUseShowsOnlyGridAndTitle();
    void webGraphOfAPlaceNotInUse();
    void webGraphIsAJpegOfItsSize();
    void frozenCopyDrawsTheSameOnAnotherThread_data();
    void frozenCopyDrawsTheSameOnAnotherThread();
    void emptyNewestSlotIsNotDrawn();
    void smoothingLimitsEachStep_data();
    void smoothingLimitsEachStep();
    void synthesizedRunInMissingDataStyle_data();
    void synthesizedRunInMissingDataStyle();
    void dailyRainRestartsAtMidnightInsideTheGraph();
    void everyTextInsideTheGraph_data();
    void everyTextInsideTheGraph();
    void paintReadsNoMonthFile();
    void placeholdersBeforeTheFirstReadingAreGaps();
    void roundTicksAndDates_data();
    void roundTicksAndDates();
    void readingUnderThePointer_data();
    void readingUnderThePointer();
    void windDirectionBreaksAtNorth();
    void spanRangeIsTheDataManagers();
};

namespace {
// 10 March 2007, 06:00: the slot of the month is 888, of the day 24.
constexpr int nowSlot = 9 * 96 + 24;

// Starts from a marked sample and overrides four fields, so the remaining fields are the same in
// every record. The dew point follows 2 degrees below the temperature. Rain is a rate in mm per
// hour, so a slot of 15 minutes adds a quarter of it to a total.
QVariantMap reading(float temperature, int validation = SampleReal, float rain = 0)
{
    QVariantMap sample = DataStoreTestProfile::marked(2007, 3, 0, validation);
    sample.insert(QStringLiteral("temperature_C"), double(temperature));
    sample.insert(QStringLiteral("dewpoint_C"), double(temperature - 2));
    sample.insert(QStringLiteral("pressure_mB"), 1010.0);
    sample.insert(QStringLiteral("precipitation_mm"), double(rain));
    return sample;
}

SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// One place (location 1) with the given records of March 2007; the others are not in use.
struct Fixture
{
    // newestAt0600: the month says its newest reading is the one of 06:00 (else its start).
    explicit Fixture(const QMap<int, QVariantMap> &records, bool newestAt0600 = false)
    {
        // With the other places off, a temperature graph has one line at most, and tests can take
        // plottedLines().front() as the line of location 1.
        settings()->setBool(false, QStringLiteral("Location2InUse"));
        settings()->setBool(false, QStringLiteral("Location3InUse"));
        QVERIFY(DataStoreTestProfile::writeMonth(
            0, 2007, 3, records,
            newestAt0600 ? DataStoreTestProfile::local(2007, 3, 10, 6, 0) : 0.0));
        // Thirty seconds past the hour puts the clock inside slot 888, the newest one day() fills.
        profile.setNow(DataStoreTestProfile::local(2007, 3, 10, 6, 0, 30));
        // The members exist before this body runs, but the manager builds its cache here, so the
        // month file and the clock must be ready by now.
        manager.init();
        QVERIFY(manager.isCacheBuilt());
    }

    // The returned graph keeps pointers to this fixture's samples and control, so it must not
    // outlive the fixture. The "Scale" setting has to be written before this call, because
    // set_display_length() fixes the span here. A web value of 0 or more names the place whose web
    // picture is drawn.
    NivoGraph graph(DataSelector selector, int web = NivoGraph::onScreen)
    {
        NivoGraph g;
        g.initWithController(&samples, &control, selector, web);
        g.set_display_length();
        return g;
    }

    // Declared first, so the test profile is set up before the manager and torn down after it.
    DataStoreTestProfile profile;
    NivoDataManager manager{0};
    // The lambda holds this fixture's address, and control below holds the address of samples. A
    // copied or moved Fixture would still point into the old one.
    GraphSamples samples{[this](int k) { return k == 0 ? &manager : nullptr; }};
    GraphControl control{&samples};
};

// Index 0 is the newest slot and higher indexes go back in time. The default of 200 covers just
// over two days. A count of nowSlot reaches back to slot 1; beyond 889 the keys would turn
// negative and leave the month.
QMap<int, QVariantMap> day(const std::function<QVariantMap(int index)> &make, int count = 200)
{
    QMap<int, QVariantMap> records;
    for (int index = 0; index < count; ++index)
        records.insert(nowSlot - index, make(index));
    return records;
}

// Keeps the order of drawing, in which the title comes first on a graph with a place in use.
QStringList textsOf(const NivoGraph &graph)
{
    QStringList texts;
    for (const NivoGraph::DrawnText &text : graph.drawnTexts())
        texts.append(text.text);
    return texts;
}
}   // namespace

void tst_NivoGraph::labelsReadableOnTheBackground_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("darkText");
    QTest::newRow("white") << QColor(Qt::white) << true;
    QTest::newRow("pale green") << QColor::fromRgbF(0.7f, 0.9f, 0.7f) << true;
    QTest::newRow("night blue") << QColor::fromRgbF(0.05f, 0.1f, 0.25f) << false;
}

void tst_NivoGraph::labelsReadableOnTheBackground()
{
    QFETCH(QColor, background);
    QFETCH(bool, darkText);
    Fixture fixture(day([](int index) { return reading(5 + index % 7); }));
    // The colour is written after the fixture exists and before the graph is drawn, channel by
    // channel, with full opacity so that nothing behind it mixes in.
    settings()->setFloat(background.redF(), QStringLiteral("backgroundColourRed"));
    settings()->setFloat(background.greenF(), QStringLiteral("backgroundColourGreen"));
    settings()->setFloat(background.blueF(), QStringLiteral("backgroundColourBlue"));
    settings()->setFloat(1.0f, QStringLiteral("backgroundAlpha"));
    NivoGraph graph = fixture.graph(SelectorTemperature);
    const QImage image = graph.render(QSize(480, 220));
    QCOMPARE(graph.linesDrawn(), 1);
    QVERIFY(graph.drawnTexts().size() >= 6);   // title, five axis labels, hours
    for (const NivoGraph::DrawnText &text : graph.drawnTexts())
        QCOMPARE(text.colour, darkText ? QColor(Qt::black) : QColor(Qt::white));
    // The title's pixels are in that colour: some nearly black (or white) pixel lies in its box.
    const QRect box = graph.drawnTexts().front().box.toAlignedRect() & image.rect();
    // Starts at the end opposite to the one looked for, so a box without any text pixels cannot
    // pass.
    int extreme = darkText ? 255 : 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            extreme = darkText ? std::min(extreme, grey) : std::max(extreme, grey);
        }
    // The background alone cannot satisfy these limits: pale green has a grey of about 204, far
    // above 60, and night blue about 27, far below 200.
    QVERIFY2(darkText ? extreme < 60 : extreme > 200, qPrintable(QString::number(extreme)));
}

// The rows cross the desktop's palette with a chosen background, on screen and as a web picture.
// The last two rows set the two against each other, so they show which one wins.
void tst_NivoGraph::followsTheDesktopPaletteUnlessChosen_data()
{
    QTest::addColumn<bool>("darkDesktop");
    QTest::addColumn<QString>("chosen");   // the background setting written; empty: none
    QTest::addColumn<int>("web");
    QTest::addColumn<bool>("darkGraph");
    QTest::newRow("light desktop") << false << QString() << int(NivoGraph::onScreen) << false;
    QTest::newRow("dark desktop") << true << QString() << int(NivoGraph::onScreen) << true;
    QTest::newRow("dark desktop, web picture") << true << QString() << 0 << true;
    QTest::newRow("dark desktop, white chosen")
        << true << "1.0" << int(NivoGraph::onScreen) << false;
    QTest::newRow("light desktop, dark chosen") << false << "0.1" << 0 << true;
}

// A dark theme gets a dark graph, its text and lines light; a colour the person chose wins.
void tst_NivoGraph::followsTheDesktopPaletteUnlessChosen()
{
    QFETCH(bool, darkDesktop);
    QFETCH(QString, chosen);
    QFETCH(int, web);
    QFETCH(bool, darkGraph);
    Fixture fixture(day([](int index) { return reading(5 + index % 7); }));
    // The palette belongs to the whole application, so the old one is kept to be put back.
    const QPalette desktop = QGuiApplication::palette();
    if (darkDesktop) {
        QPalette dark = desktop;
        // Both dark colours have a grey far below the 100 used as the limit further down, about 30
        // and 45.
        dark.setColor(QPalette::Base, QColor(30, 30, 34));
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        QGuiApplication::setPalette(dark);
    }
    if (!chosen.isEmpty()) {
        // The settings are written as text here, not as floats as in the test above, and the same
        // value in each channel gives a neutral grey.
        for (const char *channel : {"Red", "Green", "Blue"})
            settings()->setObject(chosen,
                                  QStringLiteral("backgroundColour") + QLatin1String(channel));
    }
    NivoGraph graph = fixture.graph(SelectorTemperature, web);
    const QImage image = graph.render(QSize(480, 220));
    // Restored before the first check: a failing QCOMPARE returns at once and would leave the dark
    // palette to the tests that follow.
    QGuiApplication::setPalette(desktop);
    // Text, grid and line cover a small part of the picture, so the majority of pixels tells the
    // background: more than 52800 of the 105600 must be dark.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    QCOMPARE(dark > image.width() * image.height() / 2, darkGraph);
    for (const NivoGraph::DrawnText &text : graph.drawnTexts())
        QCOMPARE(text.colour, darkGraph ? QColor(Qt::white) : QColor(Qt::black));
    // The place's standard blue is lightened on a dark graph, so the line stands out.
    const std::vector<NivoGraph::LegendEntry> &legend = graph.legendEntries();
    // Rows with a chosen background are left out, so this tests the line's colour only against the
    // palette.
    if (!legend.empty() && chosen.isEmpty())
        QCOMPARE(legend.front().colour.lightnessF() > 0.55f, darkGraph);
}

void tst_NivoGraph::noPlaceInUseShowsOnlyGridAndTitle()
{
    Fixture fixture(day([](int index) { return reading(5 + index % 7); }));
    // The manager has already cached the records, so it is this flag, not a lack of data, that
    // keeps the line away.
    settings()->setBool(false, QStringLiteral("Location1InUse"));
    NivoGraph graph = fixture.graph(SelectorTemperature);
    const QImage image = graph.render(QSize(480, 220));
    QCOMPARE(graph.linesDrawn(), 0);
    QCOMPARE(textsOf(graph), QStringList{"Temperature (\u00b0C)"});
    // The list itself must be empty; a place not in use leaves no entry, not even one without
    // points.
    QVERIFY(graph.plottedLines().empty());
    // No trace of the place's colour (blue) anywhere.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Asks for strong blue with little red and green, so white, black and grey pixels do
            // not count as a trace of the line.
            QVERIFY(!(c.blue() > 150 && c.red() < 100 && c.green() < 100));
        }
}

void tst_NivoGraph::webGraphOfAPlaceNotInUse()
{
    Fixture fixture(day([](int index) { return reading(5 + index % 7); }));
    settings()->setBool(false, QStringLiteral("Location1InUse"));
    // The web argument is the place's index, so this is the web picture of location 1.
    NivoGraph graph = fixture.graph(SelectorPressure, 0);
    graph.render(QSize(600, 300));
    QCOMPARE(textsOf(graph), QStringList{"This location not in use"});
    QCOMPARE(graph.drawnTexts().front().box.bottom(), 60.0);
    // The place in use next door does not stand in for it.
    settings()->setBool(true, QStringLiteral("Location1InUse"));
    // The same graph is drawn again without a new set-up. The flag is therefore read at each
    // render, and the texts of the earlier drawing are replaced, not added to.
    graph.render(QSize(600, 300));
    QVERIFY(!textsOf(graph).contains("This location not in use"));
    QCOMPARE(graph.linesDrawn(), 1);
}

void tst_NivoGraph::webGraphIsAJpegOfItsSize()
{
    Fixture fixture(day([](int index) { return reading(5 + index % 7); }));
    const QByteArray jpeg =
        WebGraph::webGraphViewDraw(&fixture.samples, SelectorTemperature, 0, QSize(600, 300));
    // FF D8 is the marker that opens a JPEG stream.
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QImage image;
    QVERIFY(image.loadFromData(jpeg, "JPEG"));
    QCOMPARE(image.size(), QSize(600, 300));
}

void tst_NivoGraph::frozenCopyDrawsTheSameOnAnotherThread_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("days");
    // The records cover 880 slots, a little over nine days. The first two spans lie within them,
    // while the four-week span runs far past the oldest record.
    QTest::newRow("temperature, a day") << int(SelectorTemperature) << 1;
    QTest::newRow("daily rain, a week") << int(SelectorCumulativePrecipitation) << 7;
    QTest::newRow("wind direction, four weeks") << int(SelectorWinddirection) << 28;
}

void tst_NivoGraph::frozenCopyDrawsTheSameOnAnotherThread()
{
    QFETCH(int, selector);
    QFETCH(int, days);
    // Every fifth slot has rain, and the wind direction jumps by 37 degrees a slot, so both
    // selectors have a changing line to compare.
    Fixture fixture(day(
        [](int index) {
            QVariantMap sample = reading(5 + index % 7, SampleReal, index % 5 == 0 ? 1.2f : 0);
            sample.insert(QStringLiteral("winddirection_degrees"), double(index * 37 % 360));
            return sample;
        },
        880));
    // The copy is made for this length and the pictures are drawn with it, so both sides must use
    // the same value.
    const unsigned length = GraphRules::displayLengthForScale(days);
    // Draws without a GraphControl: the length is given directly. Live and frozen samples go
    // through the same steps, so a difference can come only from the samples or the thread.
    const auto picture = [&](GraphSamples *samples) {
        NivoGraph graph;
        graph.initWithController(samples, nullptr, DataSelector(selector), 0);
        graph.setDisplayLength(length);
        return graph.render(WebGraph::siteLayout, WebGraph::sitePixelsPerPoint);
    };
    const QImage live = picture(&fixture.samples);
    QCOMPARE(live.size(), QSize(1200, 600));

    // The callback gives access to the live managers while the copy is being made, here on the
    // test's own thread.
    std::unique_ptr<GraphSamples> frozen = GraphSamples::frozenCopy(
        [&fixture](int k) { return k == 0 ? &fixture.manager : nullptr; }, length);
    QVERIFY(!frozen->manager(0));   // the copy reads no data manager
    QImage away;
    // The settings are captured before the thread starts, so the drawing there sees the values the
    // live picture was drawn with.
    const SettingsStore::Snapshot values = settings()->snapshot();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        // The view must stay in scope for the whole drawing, since it is what puts the captured
        // settings in force on this thread.
        const SettingsStore::ThreadView view(values);
        away = picture(frozen.get());
    }));
    thread->start();
    // The thread writes to a local variable through a reference. Waiting for its end makes the
    // picture complete before it is compared and keeps the locals alive while they are in use.
    QVERIFY(thread->wait());
    QCOMPARE(away, live);

    // The site's picture: a JPEG of twice the pixels of the old one each way.
    QImage jpeg;
    QVERIFY(jpeg.loadFromData(
        WebGraph::sitePicture(frozen.get(), DataSelector(selector), 0, length), "JPEG"));
    // JPEG is lossy, so only the size is compared here; the exact pixels were compared above.
    QCOMPARE(jpeg.size(), QSize(1200, 600));
}

void tst_NivoGraph::emptyNewestSlotIsNotDrawn()
{
    // Each temperature equals its slot's index, so a plotted height tells which record it came
    // from.
    QMap<int, QVariantMap> records = day([](int index) { return reading(float(index)); });
    records.remove(nowSlot);   // the newest slot was never written
    Fixture fixture(records);
    NivoGraph graph = fixture.graph(SelectorTemperature);
    graph.render(QSize(495, 200));
    QCOMPARE(graph.plottedLines().size(), size_t(1));
    const std::vector<NivoGraph::PlottedPoint> &points = graph.plottedLines().front();
    // 95 records after the empty one, and the extension to the left edge is not a point.
    QCOMPARE(points.size(), size_t(94));
    // The next sample (temperature 1) takes the right-hand edge.
    QCOMPARE(points.front().at.x(), 495.0);
    const GraphRules::AxisRange range = graph.axisRange(false);
    // The plot keeps 14 units free at the top and bottom, which leaves 172 of the 200. Plotted y
    // grows with the value: the low end of the axis is at 14, the high end at 186.
    const double scale = (200 - 28) / double(range.hi - range.lo);
    QCOMPARE(points.front().at.y(), 14 + (1 - range.lo) * scale);
}

// The setting bounds how far the line may move between neighbouring points, and a higher value
// means a smaller step.
void tst_NivoGraph::smoothingLimitsEachStep_data()
{
    QTest::addColumn<float>("filter");
    QTest::addColumn<double>("largestStep");   // in degrees
    QTest::newRow("off: the jumps stay") << 0.0f << 10.0;
    QTest::newRow("full: 0.07 a step") << 1.0f << 0.07;
    QTest::newRow("half: 1.5 a step") << 0.5f << 1.5;
}

void tst_NivoGraph::smoothingLimitsEachStep()
{
    QFETCH(float, filter);
    QFETCH(double, largestStep);
    // Neighbouring readings differ by 10 degrees throughout, more than either limit, so the
    // largest step in the line equals the limit in force. Without smoothing it is the full 10.
    Fixture fixture(day([](int index) { return reading(index % 2 ? 10.0f : 0.0f); }));
    settings()->setFloat(filter, QStringLiteral("filter1"));
    NivoGraph graph = fixture.graph(SelectorTemperature);
    graph.render(QSize(495, 200));
    const GraphRules::AxisRange range = graph.axisRange(false);
    // Turns distances in the picture back into degrees, so the rows need not know the axis range.
    const double perDegree = (200 - 28) / double(range.hi - range.lo);
    const std::vector<NivoGraph::PlottedPoint> &points = graph.plottedLines().front();
    double largest = 0;
    for (size_t k = 1; k < points.size(); ++k)
        largest = std::max(largest, std::abs(points[k].at.y() - points[k - 1].at.y()) / perDegree);
    QVERIFY2(std::abs(largest - largestStep) < 1e-3, qPrintable(QString::number(largest)));
}

void tst_NivoGraph::synthesizedRunInMissingDataStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<bool>>("missingAt");   // offsets 0-7 of the line
    // Offsets 3-5 are synthesized; the walk goes from the newest back.
    QTest::newRow("missing-data style")
        << 1 << QList<bool>{false, false, false, true, true, true, false, false};
    QTest::newRow("one style for all")
        << 0 << QList<bool>{false, false, false, false, false, false, false, false};
}

void tst_NivoGraph::synthesizedRunInMissingDataStyle()
{
    QFETCH(int, style);
    QFETCH(QList<bool>, missingAt);
    // The temperature is the same everywhere, so the validation code is the only thing that sets
    // offsets 3 to 5 apart.
    Fixture fixture(day([](int index) {
        return reading(5, index >= 3 && index <= 5 ? SampleSynthesized : SampleReal);
    }));
    settings()->setInteger(style, QStringLiteral("missingDataStyle"));
    NivoGraph graph = fixture.graph(SelectorTemperature);
    graph.render(QSize(495, 200));
    const std::vector<NivoGraph::PlottedPoint> &points = graph.plottedLines().front();
    QList<bool> got;
    // Points of a temperature line run from the newest back, so point k is the record at index k.
    for (int k = 0; k < 8; ++k)
        got.append(points[size_t(k)].missingStyle);
    // The stretch after a point takes the style its code switched to: the first synthesized
    // point starts the missing-data style, the first good one after the run ends it.
    QCOMPARE(got, missingAt);
}

void tst_NivoGraph::dailyRainRestartsAtMidnightInsideTheGraph()
{
    // 4 mm/h in every slot: a quarter of that per slot, 1 mm.
    Fixture fixture(day([](int) { return reading(5, SampleReal, 4.0f); }));
    NivoGraph graph = fixture.graph(SelectorCumulativePrecipitation);
    graph.render(QSize(495, 200));
    const std::vector<NivoGraph::PlottedPoint> &points = graph.plottedLines().front();
    // Unlike the temperature line, the points of daily rain run from the oldest to the newest, so
    // the last one is the slot before now.
    QCOMPARE(points.size(), size_t(95));   // the newest slot itself is not plotted
    const GraphRules::AxisRange range = graph.axisRange(false);
    const double scale = (200 - 28) / double(range.hi - range.lo);
    // Reverses the plotting formula to get millimetres back from a height.
    const auto totalAt = [&](size_t t) { return (points[t].at.y() - 14) / scale + range.lo; };
    // The oldest slot shown is 9 March, slot 25 of its day; 10 March begins 71 points later.
    QCOMPARE(totalAt(0), 1.0);
    // The total starts from zero at the left edge, not at the midnight before it. Slots 25 to 95
    // of 9 March are 71 slots of 1 mm; slots 0 to 23 of 10 March then add up to 24.
    QCOMPARE(totalAt(70), 71.0);
    QCOMPARE(totalAt(71), 1.0);
    QCOMPARE(totalAt(94), 24.0);
    // The axis must be fitted to the day totals, not to the rain per slot, or the line would leave
    // the plot. The tiny allowance covers rounding.
    for (const NivoGraph::PlottedPoint &point : points)
        QVERIFY2(point.at.y() >= 14 - 1e-9 && point.at.y() <= 200 - 14 + 1e-9,
                 qPrintable(QString::number(point.at.y())));
}

void tst_NivoGraph::everyTextInsideTheGraph_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("selector");
    QTest::addColumn<QSize>("size");
    // Small and large pictures are paired with short and long spans, because the room for labels
    // depends on both.
    QTest::newRow("1 day, pressure") << 1 << int(SelectorPressure) << QSize(300, 150);
    QTest::newRow("7 days, wind speed") << 7 << int(SelectorWindspeed) << QSize(440, 200);
    QTest::newRow("14 days, temperature") << 14 << int(SelectorTemperature) << QSize(1200, 400);
    QTest::newRow("50 days, humidity") << 50 << int(SelectorRH) << QSize(600, 300);
}

void tst_NivoGraph::everyTextInsideTheGraph()
{
    QFETCH(int, scale);
    QFETCH(int, selector);
    QFETCH(QSize, size);
    // 888 records reach back to the start of the month, so the spans of 14 and 50 days also
    // include time without any.
    Fixture fixture(day([](int index) { return reading(5 + index % 7); }, nowSlot));
    settings()->setInteger(scale, QStringLiteral("Scale"));
    NivoGraph graph = fixture.graph(DataSelector(selector));
    graph.render(size);
    QVERIFY(graph.drawnTexts().size() >= 7);
    // A box may touch the border, since QRectF::contains() counts the edges as inside.
    const QRectF bounds(0, 0, size.width(), size.height());
    for (const NivoGraph::DrawnText &text : graph.drawnTexts())
        QVERIFY2(bounds.contains(text.box), qPrintable(text.text));
}

void tst_NivoGraph::paintReadsNoMonthFile()
{
    Fixture fixture(day([](int index) { return reading(5 + index % 7); }));
    // With the files gone, a paint still shows the cached samples and rebuilds nothing.
    QVERIFY(QDir(fixture.profile.dataDir()).removeRecursively());
    NivoGraph graph = fixture.graph(SelectorTemperature);
    graph.render(QSize(480, 220));
    QCOMPARE(graph.linesDrawn(), 1);
    QCOMPARE(graph.plottedLines().front().size(), size_t(95));
    // Had the drawing made the manager save or rebuild a month, the directory would be back.
    QVERIFY(!QFileInfo::exists(fixture.profile.dataDir()));
}

// Synthesized samples older than the place's first reading are the store's placeholders: the
// line starts at the first reading and its axis fits the readings alone.
void tst_NivoGraph::placeholdersBeforeTheFirstReadingAreGaps()
{
    Fixture fixture(day([](int index) {
        return index < 40 ? reading(20 + index % 3) : reading(10, SampleSynthesized);
    }));
    NivoGraph graph = fixture.graph(SelectorTemperature);
    graph.render(QSize(495, 200));
    const std::vector<NivoGraph::PlottedPoint> &points = graph.plottedLines().front();
    QCOMPARE(points.size(), size_t(40));
    // No stretch to the left edge.
    QCOMPARE(points.back().at.x(), 495 - 39 * (495.0 - GraphRules::leftMargin) / 95);
    const GraphRules::AxisRange range = graph.axisRange(false);
    QVERIFY2(range.lo > 10, qPrintable(QString::number(range.lo)));
    QVERIFY(!textsOf(graph).contains(QStringLiteral("No readings in this period")));
    // Back to the oldest: the first reading at the left edge of a day's span.
    QCOMPARE(fixture.samples.oldestIndex(95), 0u);
    // The first reading is 39 slots back. A span of 20 can scroll until its left edge meets it, 39
    // - 20 = 19; for 95 the difference is below zero and the result stays at 0.
    QCOMPARE(fixture.samples.oldestIndex(20), 19u);
}

void tst_NivoGraph::roundTicksAndDates_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QStringList>("dates");
    // Up to Saturday 10 March 2007, 06:00.
    QTest::newRow("1 day") << 1 << QStringList{"Sat 10 Mar"};
    // Seven days back from 06:00 on 10 March is 06:00 on 3 March, so the first midnight inside the
    // span is that of 4 March.
    QTest::newRow("7 days") << 7 << QStringList{"Sun 4 Mar", "Mon 5 Mar", "Tue 6 Mar", "Wed 7 Mar",
                                                "Thu 8 Mar", "Fri 9 Mar", "Sat 10 Mar"};
    // The dates expected on the long spans are Mondays, without the weekday. The 28 days start on
    // 10 February, and the first Monday after that is the 12th.
    QTest::newRow("28 days") << 28 << QStringList{"12 Feb", "19 Feb", "26 Feb", "5 Mar"};
    QTest::newRow("50 days") << 50 << QStringList{"22 Jan", "29 Jan", "5 Feb", "12 Feb",
                                                  "19 Feb", "26 Feb", "5 Mar"};
}

// The value axis in round steps of 1, 2 or 5 times a power of ten, the time axis with dates at
// the day boundaries.
void tst_NivoGraph::roundTicksAndDates()
{
    QFETCH(int, scale);
    QFETCH(QStringList, dates);
    // The names of days and months depend on the locale, so it is fixed to match the expected
    // strings.
    QLocale::setDefault(QLocale::c());
    Fixture fixture(day([](int index) { return reading(-7.3f + float(index % 50) / 2); }, nowSlot),
                    true);
    settings()->setInteger(scale, QStringLiteral("Scale"));
    for (const DataSelector selector : {SelectorTemperature, SelectorPressure, SelectorRH}) {
        NivoGraph graph = fixture.graph(selector);
        graph.render(QSize(600, 300));
        QList<double> values;
        QStringList bottom;
        for (const NivoGraph::DrawnText &text : graph.drawnTexts()) {
            // Labels are told apart by place alone: those starting left of the plot are axis
            // values, those reaching the bottom edge are hours and dates. The title is neither and
            // is skipped.
            if (text.box.left() < GraphRules::leftMargin)
                values.append(text.text.toDouble());
            else if (text.box.bottom() >= 299)
                bottom.append(text.text);
        }
        QVERIFY2(values.size() >= 3, qPrintable(QString::number(values.size())));
        // The labels must be drawn from the lowest value up: a negative step has no logarithm, and
        // the check below would fail.
        const double step = values[1] - values[0];
        const double power = std::pow(10.0, std::floor(std::log10(step)));
        // Dividing by the power of ten below the step leaves its leading figure: a step of 20
        // gives 20 / 10 = 2, and 0.5 gives 0.5 / 0.1 = 5.
        const double mantissa = step / power;
        QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) ||
                     qFuzzyCompare(mantissa, 5.0),
                 qPrintable(QString::number(step)));
        for (qsizetype k = 0; k < values.size(); ++k) {
            // Both sides are raised by 1 because qFuzzyCompare() does not work against zero, which
            // is what k = 0 would give.
            QVERIFY(qFuzzyCompare(1 + values[k] - values[0], 1 + k * step));
            // Even spacing is not enough: each label must be a whole multiple of the step. With a
            // step of 5, the values -10, -5 and 0 pass, while -7 and -2 do not.
            const double multiple = values[k] / step;
            QVERIFY2(std::abs(multiple - std::round(multiple)) < 1e-6,
                     qPrintable(QString::number(values[k])));
        }
        // Only the presence of the dates is checked, since hours may stand in the same row.
        for (const QString &date : dates)
            QVERIFY2(bottom.contains(date), qPrintable(bottom.join(u'|')));
    }
    // Temperatures from -7.3 to 17.2: the axis holds them, in whole steps.
    NivoGraph graph = fixture.graph(SelectorTemperature);
    graph.render(QSize(600, 300));
    const GraphRules::AxisRange range = graph.axisRange(false);
    // The low end must leave at least one degree below the coldest reading.
    QVERIFY(range.lo <= -7.3f - 1 && range.hi >= 17.2f);
    QCOMPARE(range.step, 5.0f);
}

void tst_NivoGraph::readingUnderThePointer_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 495;
    // Barely more than a pixel a slot: the last pixel column is still the newest slot.
    QTest::newRow("narrow") << 150;
}

void tst_NivoGraph::readingUnderThePointer()
{
    QFETCH(int, width);
    QLocale::setDefault(QLocale::c());
    Fixture fixture(day([](int index) {
                        return reading(5 + index % 7, index == 3 ? SampleSynthesized : SampleReal);
                    }),
                    true);
    NivoGraph graph = fixture.graph(SelectorTemperature);
    const QSize size(width, 200);
    graph.render(size);
    const QString name = settings()->stringForKey(QStringLiteral("Location1"));
    // The 96 slots of a day have 95 gaps between them, spread from the left margin to the
    // right-hand edge.
    const double slot = (width - GraphRules::leftMargin) / 95.0;
    // The right-hand edge, and the last pixel column a pointer can be in.
    for (const double x : {double(width), width - 1.0}) {
        // The size is passed along with x because it decides which slot a position belongs to; it
        // is the size the graph was drawn at.
        const std::optional<NivoGraph::Reading> newest = graph.readingAt(x, QSizeF(size));
        QVERIFY(newest);
        QCOMPARE(newest->lines, QStringList{name + QStringLiteral(": 5.0\u00b0C")});
        QVERIFY2(newest->text.startsWith(QStringLiteral("Sat 10 Mar 06:00\n")),
                 qPrintable(newest->text));
    }
    const std::optional<NivoGraph::Reading> newest = graph.readingAt(width, QSizeF(size));
    // Two slots back: half an hour earlier, the value of that slot.
    const std::optional<NivoGraph::Reading> earlier =
        graph.readingAt(width - 2 * slot, QSizeF(size));
    QVERIFY(earlier);
    // Two slots of 15 minutes are 1800 seconds. Index 2 has the temperature 5 + 2 = 7.
    QCOMPARE(earlier->time, newest->time.addSecs(-1800));
    QCOMPARE(earlier->lines, QStringList{name + QStringLiteral(": 7.0\u00b0C")});
    // A stand-in value says so.
    QCOMPARE(graph.readingAt(width - 3 * slot, QSizeF(size))->lines,
             QStringList{name + QStringLiteral(": 8.0\u00b0C (estimated)")});
    // Left of the plot there is nothing to read.
    QVERIFY(!graph.readingAt(GraphRules::leftMargin - 5, QSizeF(size)));
}

void tst_NivoGraph::windDirectionBreaksAtNorth()
{
    // Veering past north every four slots: 350, 355, 0, 5, 350 ...
    Fixture fixture(day([](int index) {
        // Going back in time the direction jumps by 355 degrees from 355 to 0 and by 345 from 5 to
        // 350, although the wind turned by only 5 and 15.
        QVariantMap sample = reading(5);
        sample.insert(QStringLiteral("winddirection_degrees"),
                      double((350 + 5 * (index % 4)) % 360));
        return sample;
    }));
    NivoGraph graph = fixture.graph(SelectorWinddirection);
    graph.render(QSize(495, 200));
    const std::vector<NivoGraph::PlottedPoint> &points = graph.plottedLines().front();
    for (size_t k = 1; k < points.size(); ++k) {
        // A point that starts a piece is not joined to the one before it, so the distance between
        // them is not drawn.
        if (points[k].startsPiece)
            continue;
        // Within a piece no segment crosses the height of the graph.
        QVERIFY2(std::abs(points[k].at.y() - points[k - 1].at.y()) < 100,
                 qPrintable(QString::number(k)));
    }
}

// The graphs' range comes from the samples they read; it must be the one the data manager
// gives for the same period, day totals and invalid readings included.
void tst_NivoGraph::spanRangeIsTheDataManagers()
{
    Fixture fixture(day(
        [](int index) {
            return reading(float(index % 23) - 4,
                           index % 11 == 0 ? int(SampleSynthesized) : int(SampleReal),
                           index % 5 == 0 ? 1.5f : 0.0f);
        },
        600));
    settings()->setObject(QStringLiteral("7"), QStringLiteral("Scale"));
    // Has to follow the change of "Scale", as this call takes the new span over.
    fixture.control.set_display_length();
    const unsigned length = fixture.control.get_display_length();
    const GraphSeries *series = fixture.samples.series(0, 0, length);
    QVERIFY(series);
    // The length counts quarter hours and the manager takes hours, hence the division by 4. Its
    // range then goes through drawingRange(), the form in which the series' range is compared.
    const MinMaxStruct expected = PeriodAggregates::drawingRange(
        fixture.manager.initMinMaxOverPeriodInHours(int(length / 4), 0, false));
    const MinMaxStruct &got = series->range;
    // Each pair holds the same field from both sides. A failure reports the values but not the
    // field.
    const std::pair<float, float> fields[] = {
        {got.min_temp, expected.min_temp},
        {got.max_temp, expected.max_temp},
        {got.min_dew, expected.min_dew},
        {got.max_dew, expected.max_dew},
        {got.min_pressure, expected.min_pressure},
        {got.max_pressure, expected.max_pressure},
        {got.min_precipitation, expected.min_precipitation},
        {got.max_precipitation, expected.max_precipitation},
        {got.min_cum_precipitation, expected.min_cum_precipitation},
        {got.max_cum_precipitation, expected.max_cum_precipitation},
    };
    for (const auto &[a, b] : fields)
        QCOMPARE(a, b);
    QCOMPARE(got.period_in_hours, expected.period_in_hours);
    // Equality alone would also hold if both sides had left the rain out and stood at zero.
    QVERIFY(got.max_cum_precipitation > 0);
}

// The tests draw text and set the palette, so they need a GUI application object, which this macro
// creates before running them.
QTEST_MAIN(tst_NivoGraph)
#include "tst_NivoGraph.moc"
