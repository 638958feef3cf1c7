#include "KeyView.h"
#include "presentation/WeatherViewSource.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

const WeatherViewSource *KeyView::source = nullptr;

namespace {
constexpr qreal margin = 8;
constexpr qreal barWidth = 4;
constexpr qreal textIndent = 15;
}   // namespace

KeyView::KeyView(QWidget *parent) : QWidget(parent)
{
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    small.setPointSizeF(qMax<qreal>(9.0, small.pointSizeF()));
    set_font(small);
    refresh();
}

void KeyView::register_controller(const WeatherViewSource *newSource)
{
    source = newSource;
}

void KeyView::set_font(const QFont &newFont)
{
    font = newFont;
    updateGeometry();
    update();
}

void KeyView::force_redraw()
{
    refresh();
    updateGeometry();
    update();
}

void KeyView::refresh()
{
    shown.clear();
    if (!source)
        return;
    const int index = followsGraphs ? source->graphScrollIndex() : 0;
    for (int location = 0; location < 3; ++location)
        shown.append(KeyText::block(*source, location, index));
}

qreal KeyView::lineHeight() const
{
    return qMax<qreal>(11, QFontMetricsF(font).lineSpacing());
}

qreal KeyView::blockWidth() const
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(font);
    // Room for typical readings before the first one arrives.
    qreal widest =
        metrics.horizontalAdvance(QStringLiteral("Windspeed 100.0 km/h from WNW (-10.0)"));
    for (const KeyBlock &block : shown) {
        widest = qMax(widest, QFontMetricsF(bold).horizontalAdvance(block.name) - textIndent);
        for (const QString &line : block.lines)
            widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    return std::ceil(textIndent + widest + margin);
}

qreal KeyView::blockHeight() const
{
    return std::ceil(lineHeight() * 9 + margin);
}

QSize KeyView::sizeHint() const
{
    return minimumSizeHint();
}

QSize KeyView::minimumSizeHint() const
{
    const int w = int(blockWidth() + 2 * margin);
    const int h = int(3 * blockHeight() + margin);
    return {qMax(w, 1), h};
}

void KeyView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

bool KeyView::isStacked() const
{
    // Side by side only where three blocks fit whole.
    return width() < qMax<qreal>(stackedBelowWidth, 3 * blockWidth() + margin);
}

void KeyView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool stacked = isStacked();
    for (qsizetype location = 0; location < shown.size(); ++location) {
        const qreal x = stacked ? margin : margin + location * width() / 3.0;
        const qreal y =
            stacked ? margin / 2 + location * qMax(blockHeight(), height() / 3.0) : margin / 2;
        drawKey(painter, shown[location], x, y);
    }
}

void KeyView::drawKey(QPainter &painter, const KeyBlock &block, qreal x, qreal y) const
{
    const QFontMetricsF metrics(font);
    const qreal line = lineHeight();
    QFont bold = font;
    bold.setBold(true);
    const QColor text = palette().color(QPalette::WindowText);
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    const QColor bad = dark ? QColor(255, 110, 100) : QColor(200, 0, 0);

    painter.setPen(text);
    painter.setFont(bold);
    painter.drawText(QPointF(x, y + metrics.ascent()), block.name);
    painter.setFont(font);
    if (!block.inUse) {
        painter.drawText(QPointF(x + textIndent, y + line + metrics.ascent()),
                         block.lines.value(0));
        return;
    }
    painter.fillRect(QRectF(x + barWidth, y + line + 2, barWidth, line * 8 - 4), block.colour);
    painter.setPen(block.bad ? bad : text);
    for (qsizetype i = 0; i < block.lines.size(); ++i)
        painter.drawText(QPointF(x + textIndent, y + line * (i + 1) + metrics.ascent()),
                         block.lines[i]);
}
