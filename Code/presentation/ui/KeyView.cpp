/*
 * Draws the places' readings as text blocks, side by side or stacked. refresh copies the blocks
 * from the shared source into shown, and measuring and painting work from that copy, so new
 * readings appear only after force_redraw. Painting picks a font that fits, elides what is still
 * too long and notes each reading's box in drawnLines. Tool tips then look up the whole text
 * there, so they reflect the last paint.
 */
#include "KeyView.h"
#include "presentation/WeatherViewSource.h"

#include <QAccessible>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

// One source serves all key views and is not owned. While it is null, refresh leaves the list of
// blocks empty.
const WeatherViewSource *KeyView::source = nullptr;

namespace {
constexpr qreal margin = 8;
constexpr qreal barWidth = 4;
constexpr qreal textIndent = 15;
}   // namespace

KeyView::KeyView(QWidget *parent) : QWidget(parent)
{
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    // pointSizeF is -1 for a font set in pixels, so the lower limit of 9 also gives such a font a
    // valid point size.
    small.setPointSizeF(qMax<qreal>(9.0, small.pointSizeF()));
    set_font(small);
    refresh();
}

void KeyView::register_controller(const WeatherViewSource *newSource)
{
    // Existing views are not refreshed by this; they show the new source after their next
    // force_redraw.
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
    // Index 0 stands for the newest readings, and the accessible name below is chosen by it.
    const int index = followsGraphs ? source->graphScrollIndex() : 0;
    // Only the places in use take room; with none, the first says so.
    for (int location = 0; location < 3; ++location) {
        const KeyBlock block = KeyText::block(*source, location, index);
        if (block.inUse)
            shown.append(block);
    }
    if (shown.isEmpty())
        shown.append(KeyText::block(*source, 0, index));
    // A screen reader reads the readings as they are drawn, one place after the other.
    QStringList spoken;
    for (const KeyBlock &block : shown)
        spoken.append(block.name + QStringLiteral(": ") + block.lines.join(QStringLiteral("; ")));
    setAccessibleName(index == 0 ? tr("Current readings") : tr("Readings at the graphs' time"));
    setAccessibleDescription(spoken.join(QStringLiteral(". ")));
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

qreal KeyView::lineHeight(const QFont &face) const
{
    // Line spacing is smaller than the height when a font has negative leading; taking the larger
    // keeps lines from overlapping.
    return qMax<qreal>(QFontMetricsF(face).height(), QFontMetricsF(face).lineSpacing());
}

qreal KeyView::blockWidth(const QFont &face) const
{
    QFont bold = face;
    bold.setBold(true);
    const QFontMetricsF metrics(face);
    // Room for typical readings before the first one arrives.
    qreal widest =
        metrics.horizontalAdvance(QStringLiteral("Wind speed 100.0 km/h from West-northwest"));
    for (const KeyBlock &block : shown) {
        // The name starts at the block's left edge, not at the indent, so that much is taken off:
        // a name 250 wide competes with the readings as 235.
        widest = qMax(widest, QFontMetricsF(bold).horizontalAdvance(block.name) - textIndent);
        for (const QString &line : block.lines)
            widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    return std::ceil(textIndent + widest + margin);
}

qreal KeyView::blockHeight(const QFont &face) const
{
    // The name, eight readings, the conditions and the time.
    return std::ceil(lineHeight(face) * 11 + margin);
}

// Shrinks in at most four steps, since text does not scale exactly with the point size and each
// result is measured again. From 12 points the limit is 9: a scale of 0.8 gives 9.6 and another
// round, a scale of 0.7 would give 8.4 and stops at 9.
QFont KeyView::fittedFont(qreal width, qreal height) const
{
    // A small view gets a somewhat smaller font; readings that still do not fit are elided.
    QFont fitted = font;
    const qreal smallest = qMax(7.0, 0.75 * font.pointSizeF());
    for (int step = 0; step < 4 && fitted.pointSizeF() > smallest; ++step) {
        const qreal scale = qMin(width / blockWidth(fitted), height / blockHeight(fitted));
        if (scale >= 1)
            break;
        fitted.setPointSizeF(qMax(smallest, fitted.pointSizeF() * scale));
    }
    return fitted;
}

QSize KeyView::sizeHint() const
{
    const int w = int(blockWidth(font) + 2 * margin);
    // Room for three stacked blocks, however many places are in use, so the hint's height does not
    // jump when a place is added. With a line height of 15 a block takes 11 * 15 + 8 = 173, and
    // the hint 3 * 173 + 8 = 527.
    const int h = int(3 * blockHeight(font) + margin);
    return {qMax(w, 1), h};
}

QSize KeyView::minimumSizeHint() const
{
    // Smaller than that, the font shrinks to fit (down to three quarters of its size).
    QFont smallest = font;
    smallest.setPointSizeF(qMax(7.0, 0.75 * font.pointSizeF()));
    // The width may go down to 160, where long readings are elided; the height still holds three
    // blocks in the smallest font.
    return {qMin(sizeHint().width(), 160), int(3 * blockHeight(smallest) + margin)};
}

bool KeyView::event(QEvent *event)
{
    // A reading cut short to fit shows whole under the pointer.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // Only readings are listed in drawnLines, so a shortened place name gets no tip.
        for (const DrawnLine &line : drawnLines) {
            if (line.elided && line.box.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), line.text, this, line.box.toAlignedRect());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// The same lookup as for the tool tip, without showing anything.
QString KeyView::wholeTextAt(const QPoint &position) const
{
    for (const DrawnLine &line : drawnLines)
        if (line.elided && line.box.contains(position))
            return line.text;
    return {};
}

void KeyView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

bool KeyView::isStacked() const
{
    return width() < stackedBelowWidth || height() > width();
}

void KeyView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // drawKey appends to this list, so it is emptied first; otherwise boxes from earlier paints
    // would still answer the pointer.
    drawnLines.clear();
    const bool stacked = isStacked();
    // The lower limit of 1 avoids a division by zero when no source has filled the list.
    const qreal column = width() / qreal(qMax<qsizetype>(1, shown.size()));
    // Stacked blocks are fitted to a third of the height even when fewer than three are shown.
    const QFont drawn = stacked ? fittedFont(width() - margin, height() / 3.0)
                                : fittedFont(column - margin, height() - margin / 2);
    for (qsizetype location = 0; location < shown.size(); ++location) {
        const qreal x = stacked ? margin : margin + location * column;
        // Blocks sit a third of the height apart, or further if they need it: at height 600 with
        // blocks of 173 the tops are 4, 204 and 404.
        const qreal y =
            stacked ? margin / 2 + location * qMax(blockHeight(drawn), height() / 3.0) : margin / 2;
        // At width 600, three columns leave 200 - 8 - 15 = 177 for text, and stacking leaves 592 -
        // 8 - 15 = 569.
        const qreal textWidth = (stacked ? width() - margin : column) - margin - textIndent;
        drawKey(painter, shown[location], x, y, drawn, textWidth);
    }
}

void KeyView::drawKey(QPainter &painter, const KeyBlock &block, qreal x, qreal y, const QFont &face,
                      qreal textWidth)
{
    const QFontMetricsF metrics(face);
    const qreal line = lineHeight(face);
    QFont bold = face;
    bold.setBold(true);
    const QColor text = palette().color(QPalette::WindowText);
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    // The warning red is lighter on a dark window, to stand out from the background.
    const QColor bad = dark ? QColor(255, 110, 100) : QColor(200, 0, 0);

    painter.setPen(text);
    painter.setFont(bold);
    painter.drawText(
        QPointF(x, y + metrics.ascent()),
        QFontMetricsF(bold).elidedText(block.name, Qt::ElideRight, textWidth + textIndent));
    painter.setFont(face);
    // Returns the text to draw and records its box with the whole reading. Each drawn reading must
    // pass through here, or its tool tip would be lost.
    const auto fitted = [&](const QString &reading, qreal top) {
        const QString cut = metrics.elidedText(reading, Qt::ElideRight, textWidth);
        drawnLines.append({QRectF(x, top, textIndent + textWidth, line), reading, cut != reading});
        return cut;
    };
    if (!block.inUse) {
        // value(0) gives an empty string when the block has no lines, where indexing would fail.
        painter.drawText(QPointF(x + textIndent, y + line + metrics.ascent()),
                         fitted(block.lines.value(0), y + line));
        return;
    }
    // The colour bar spans the readings but not the name, 2 short at each end: ten lines of 15
    // give a bar of 146.
    painter.fillRect(QRectF(x + barWidth, y + line + 2, barWidth, line * block.lines.size() - 4),
                     block.colour);
    // The name is already drawn by now, so a bad block turns only its readings red.
    painter.setPen(block.bad ? bad : text);
    for (qsizetype i = 0; i < block.lines.size(); ++i)
        painter.drawText(QPointF(x + textIndent, y + line * (i + 1) + metrics.ascent()),
                         fitted(block.lines[i], y + line * (i + 1)));
}
