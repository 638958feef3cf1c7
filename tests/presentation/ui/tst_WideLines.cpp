#include "presentation/WideLines.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>
#include <QtTest>
#include <cmath>

// The wide lines of a graph drawn in layers on helper threads give the picture that drawing
// them one after another gives.
class tst_WideLines final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsDrawingInOrder_data();
    void sameAsDrawingInOrder();
    void widgetAtAnOffsetInItsWindow();
    void laterPaintShowsNothingOfTheOneBefore();
};

namespace {
// A jagged line over the width of the picture, as a long span of readings makes.
QList<QLineF> walk(quint32 seed, int segments, double width, double height)
{
    QRandomGenerator random(seed);
    QList<QLineF> lines;
    QPointF at(width, height / 2);
    for (int k = 0; k < segments; ++k) {
        const QPointF next(width - (k + 1) * width / segments,
                           std::clamp(at.y() + random.bounded(60.0) - 30, 5.0, height - 5));
        lines.append(QLineF(at, next));
        at = next;
    }
    return lines;
}

int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}
const QColor placeColours[3] = {QColor(0, 0, 255, 204), QColor(53, 195, 37, 204),
                                QColor(255, 25, 34, 204)};

// Three places' jagged lines over the whole height of a view, drawn with WideLines.
class LinesView final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        WideLines wide;
        for (int k = 0; k < 3; ++k)
            wide.place(k).push_back(
                {QPen(placeColours[k], 1.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin),
                 walk(quint32(k + 1), 600, width(), height())});
        wide.draw(&painter);
    }
};
}   // namespace

void tst_WideLines::sameAsDrawingInOrder_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<int>("segments");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("clip");   // empty: none
    QTest::newRow("three places, in layers") << 3 << 600 << 1.0 << QRect();
    // Runs of a place's line cut across its strokes, each run in a layer of its own.
    QTest::newRow("long lines, several layers a place") << 3 << 1001 << 1.0 << QRect();
    QTest::newRow("three short lines, directly") << 3 << 40 << 1.0 << QRect();
    QTest::newRow("one place, directly") << 1 << 600 << 1.0 << QRect();
    QTest::newRow("clipped, in layers") << 3 << 600 << 1.0 << QRect(100, 50, 500, 200);
    QTest::newRow("scaled painter, directly") << 3 << 600 << 2.0 << QRect();
}

void tst_WideLines::sameAsDrawingInOrder()
{
    QFETCH(int, places);
    QFETCH(int, segments);
    QFETCH(double, scale);
    QFETCH(QRect, clip);
    const QSize size(800, 300);
    const QColor *colours = placeColours;
    const auto prepared = [&](QPainter &painter, QImage &image) {
        image.fill(Qt::white);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.fillRect(QRectF(0, 0, size.width(), size.height()), QColor(20, 40, 60, 204));
        if (!clip.isEmpty())
            painter.setClipRect(clip);
    };
    WideLines wide;
    std::vector<WideLines::Stroke> all;
    for (int k = 0; k < places; ++k) {
        const QPen pen(colours[k], 1.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // Two strokes a place, as a change of style makes.
        const QList<QLineF> line = walk(quint32(k + 1), segments, size.width(), size.height());
        const qsizetype half = line.size() / 2;
        for (const QList<QLineF> &part : {line.mid(0, half), line.mid(half)}) {
            wide.place(k).push_back({pen, part});
            all.push_back({pen, part});
        }
    }

    // What lies below the lines (a graph's grid) goes on while the lines' layers are drawn.
    QImage layered(size * scale, QImage::Format_RGB32);
    QPainter painter;
    prepared(painter, layered);
    bool drewUnder = false;
    wide.draw(&painter, [&painter, &drewUnder] {
        painter.fillRect(QRectF(150, 100, 300, 60), QColor(250, 250, 0));
        drewUnder = true;
    });
    painter.end();
    QVERIFY(drewUnder);
    QVERIFY(wide.place(0).empty());   // forgotten once drawn

    QImage inOrder(size * scale, QImage::Format_RGB32);
    prepared(painter, inOrder);
    painter.fillRect(QRectF(150, 100, 300, 60), QColor(250, 250, 0));
    for (const WideLines::Stroke &stroke : all) {
        painter.setPen(stroke.pen);
        painter.drawLines(stroke.segments);
    }
    painter.end();

    // Laying a layer over the picture rounds once more than drawing on it does.
    QVERIFY2(largestDifference(layered, inOrder) <= 2,
             qPrintable(QString::number(largestDifference(layered, inOrder))));
    if (!clip.isEmpty()) {
        const QColor background = inOrder.pixelColor(2, 2);
        QCOMPARE(layered.pixelColor(clip.left() - 2, clip.center().y()), background);
        QCOMPARE(layered.pixelColor(clip.right() + 3, clip.center().y()), background);
    }
}

// A widget paints into its window's picture at its own offset there: its lines must reach its
// bottom edge all the same.
void tst_WideLines::widgetAtAnOffsetInItsWindow()
{
    QWidget window;
    window.resize(800, 340);
    auto *view = new LinesView(&window);
    view->setGeometry(0, 40, 800, 300);
    const QImage grabbed = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = grabbed.copy(QRect(QPoint(0, 40) * grabbed.devicePixelRatio(),
                                            QSize(800, 300) * grabbed.devicePixelRatio()));

    QImage inOrder(800, 300, QImage::Format_RGB32);
    inOrder.fill(Qt::white);
    QPainter painter(&inOrder);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 3; ++k) {
        painter.setPen(QPen(placeColours[k], 1.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawLines(walk(quint32(k + 1), 600, 800, 300));
    }
    painter.end();
    if (grabbed.devicePixelRatio() != 1)
        QSKIP("the window's picture is scaled");
    QVERIFY2(largestDifference(shown, inOrder) <= 2,
             qPrintable(QString::number(largestDifference(shown, inOrder))));
}

QTEST_MAIN(tst_WideLines)
// The layers' pictures are kept from one paint to the next: lines that cover less of the
// picture the second time leave nothing of the first time's lines there.
void tst_WideLines::laterPaintShowsNothingOfTheOneBefore()
{
    const QSize size(800, 300);
    const auto strokes = [](double width, double height, int segments) {
        std::vector<std::vector<WideLines::Stroke>> places(3);
        for (int k = 0; k < 3; ++k)
            places[size_t(k)].push_back(
                {QPen(placeColours[k], 1.7, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin),
                 walk(quint32(k + 7), segments, width, height)});
        return places;
    };
    const auto paint = [&](WideLines &wide,
                           const std::vector<std::vector<WideLines::Stroke>> &lines,
                           QImage &image) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int k = 0; k < 3; ++k)
            wide.place(k) = lines[size_t(k)];
        wide.draw(&painter);
    };
    WideLines kept;
    QImage first(size, QImage::Format_RGB32);
    paint(kept, strokes(size.width(), size.height(), 900), first);
    // Narrower and lower: the layers' boxes are smaller than the pictures kept.
    const auto second = strokes(size.width() / 2.0, size.height() / 2.0, 700);
    QImage again(size, QImage::Format_RGB32);
    paint(kept, second, again);
    WideLines fresh;
    QImage expected(size, QImage::Format_RGB32);
    paint(fresh, second, expected);
    QCOMPARE(largestDifference(again, expected), 0);
}

#include "tst_WideLines.moc"
