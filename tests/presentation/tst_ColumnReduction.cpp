/*
 * Checks that ColumnReduction::reduce thins out a plotted line without changing what is seen of
 * it. The rows build lines with wave and pair them with a transform to device pixels. columnsOf
 * then sorts the full and the reduced line into pixel columns, and the two maps must agree.
 * Separate passes check that the kept points come from the line in order and that no column keeps
 * more than its row allows.
 */
#include "presentation/ColumnReduction.h"

#include <QtTest>
#include <algorithm>
#include <map>

// The reduced line must cover the same pixel columns the same way: in each column its lowest
// and highest point, and the line's own ends, whatever lies between.
class tst_ColumnReduction final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsEachColumnsExtremes_data();
    void keepsEachColumnsExtremes();
};

namespace {
// The smallest and largest y in one column. Device y grows downwards, so low is the upper end on
// the screen.
struct Extremes
{
    double low;
    double high;
};

std::map<int, Extremes> columnsOf(const std::vector<QPointF> &points, const QTransform &toDevice)
{
    std::map<int, Extremes> columns;
    for (const QPointF &point : points) {
        const QPointF at = toDevice.map(point);
        // floor and not a plain cast, because the longer lines run below zero: 4800 points 0.23
        // apart end at x = -603.77. A cast would put -0.5 into column 0 along with 0.5.
        const int column = int(std::floor(at.x()));
        // The first point of a column sets both ends; try_emplace leaves an existing entry alone,
        // and only then are the ends widened.
        auto [it, fresh] = columns.try_emplace(column, Extremes{at.y(), at.y()});
        if (!fresh) {
            it->second.low = std::min(it->second.low, at.y());
            it->second.high = std::max(it->second.high, at.y());
        }
    }
    return columns;
}

// Runs from right to left: x starts at 500 and falls by step, so 300 points 1.5 apart end at 51.5.
// The height function gets the point's index, not its x.
std::vector<QPointF> wave(int count, double step, double (*height)(int))
{
    std::vector<QPointF> points;
    for (int k = 0; k < count; ++k)
        points.push_back(QPointF(500 - k * step, height(k)));
    return points;
}
}   // namespace

void tst_ColumnReduction::keepsEachColumnsExtremes_data()
{
    QTest::addColumn<std::vector<QPointF>>("points");
    QTest::addColumn<QTransform>("toDevice");
    QTest::addColumn<int>("largestKept");

    const auto flat = [](int) { return 100.0; };
    // The two spikes have different periods, so columns hold one, both or neither. Where they
    // meet, as at k = 38, the 10 wins.
    const auto spikes = [](int k) { return k % 7 == 3 ? 10.0 : (k % 11 == 5 ? 390.0 : 200.0); };
    const auto zigzag = [](int k) { return k % 2 ? 150.0 + k * 0.01 : 250.0 - k * 0.01; };
    // All heights are equal, so a column needs no more than two points.
    QTest::newRow("flat, 4.4 to a column") << wave(4800, 1 / 4.4, flat) << QTransform() << 2;
    QTest::newRow("lone spikes inside columns") << wave(4800, 0.23, spikes) << QTransform() << 4;
    QTest::newRow("zigzag") << wave(2000, 0.1, zigzag) << QTransform() << 4;
    // Columns are counted in device pixels: at twice the scale the points lie 0.46 apart, about
    // two to a column instead of four.
    QTest::newRow("spikes at twice the pixels")
        << wave(4800, 0.23, spikes) << QTransform::fromScale(2, 2) << 4;
    // Points 1.5 pixels apart never share a column, so none may be dropped.
    QTest::newRow("one to a column") << wave(300, 1.5, spikes) << QTransform() << 1;
    QTest::newRow("single point") << wave(1, 1, spikes) << QTransform() << 1;
}

void tst_ColumnReduction::keepsEachColumnsExtremes()
{
    QFETCH(std::vector<QPointF>, points);
    QFETCH(QTransform, toDevice);
    QFETCH(int, largestKept);

    // Each row has at least one point, which front and back below depend on.
    const std::vector<QPointF> kept = ColumnReduction::reduce(points, toDevice);
    QCOMPARE(kept.front(), points.front());
    QCOMPARE(kept.back(), points.back());

    const std::map<int, Extremes> before = columnsOf(points, toDevice);
    const std::map<int, Extremes> after = columnsOf(kept, toDevice);
    QCOMPARE(after.size(), before.size());
    // Together with the equal sizes above, this shows that both lines touch exactly the same
    // columns.
    for (const auto &[column, extremes] : before) {
        QVERIFY2(after.count(column), qPrintable(QString::number(column)));
        QCOMPARE(after.at(column).low, extremes.low);
        QCOMPARE(after.at(column).high, extremes.high);
    }

    // Every kept point is one of the line's, in the line's order.
    auto from = points.begin();
    for (const QPointF &point : kept) {
        // The search goes on from the last match, so a kept point that is out of order is not
        // found.
        from = std::find(from, points.end(), point);
        QVERIFY(from != points.end());
    }
    // And a column holds at most four of them.
    std::map<int, int> perColumn;
    for (const QPointF &point : kept)
        ++perColumn[int(std::floor(toDevice.map(point).x()))];
    for (const auto &[column, count] : perColumn)
        QVERIFY2(count <= largestKept, qPrintable(QString::number(column)));
}

QTEST_APPLESS_MAIN(tst_ColumnReduction)
#include "tst_ColumnReduction.moc"
