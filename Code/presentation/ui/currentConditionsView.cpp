/*
 * Draws a wind compass with one pointer for each place in use that has a reading, and describes
 * the same winds in words for screen readers. Readings come from a source shared by all instances
 * through a static pointer. Painting reads the current values itself, while the spoken description
 * changes only in force_redraw(), so that must be called after new data. Without a source the
 * compass is drawn with no pointers.
 */
#include "currentConditionsView.h"
#include "datastore/NivoDataManager.h"
#include "datastore/ReadingHistory.h"
#include "presentation/KeyText.h"
#include "presentation/WeatherViewSource.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

const WeatherViewSource *currentConditionsView::source = nullptr;

currentConditionsView::currentConditionsView(QWidget *parent) : QWidget(parent)
{
    QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    general.setPointSizeF(12);
    set_font(general);
}

void currentConditionsView::register_controller(const WeatherViewSource *newSource)
{
    // The object is not owned and must stay alive while any view may paint. Views are not
    // repainted by this; force_redraw() does that.
    source = newSource;
}

void currentConditionsView::set_font(const QFont &newFont)
{
    // Used for the compass letters only. It is separate from the widget's own font, so
    // QWidget::setFont() does not change them.
    font = newFont;
    update();
}

void currentConditionsView::force_redraw()
{
    // What the compass shows, in words for a screen reader.
    QStringList winds;
    // The same three conditions as in draw_compass(), except that a place in use without a reading
    // is named here, where the drawing just leaves its pointer out.
    for (int location = 0; source && location < 3; ++location) {
        NivoDataManager *manager = source->dataManager(location);
        if (!manager || !source->isLocationInUse(location))
            continue;
        if (ReadingHistory::firstReadingIndex(manager->sampleCache()) < 0) {
            winds.append(source->locationName(location) + QStringLiteral(": ") +
                         tr("No reading yet"));
            continue;
        }
        // Rounding comes before the remainder, so 359.7 becomes 360 and is read as 000. Three
        // digits with leading zeros, so 45 is read as 045.
        winds.append(tr("%1: wind from %2\u00b0")
                         .arg(source->locationName(location))
                         .arg(qRound(manager->current(SelectorWinddirection)) % 360, 3, 10,
                              QLatin1Char('0')));
    }
    setAccessibleName(tr("Wind compass"));
    setAccessibleDescription(winds.join(QStringLiteral(". ")));
    update();
}

QSize currentConditionsView::minimumSizeHint() const
{
    return {compassSide + 20, compassSide + 40};
}

void currentConditionsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The desktop's own view colours, so the compass reads in a dark theme as well.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    // The half pixel inset centres the one pixel line on the outermost pixels; without it the
    // antialiased frame would be blurred and partly cut off.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    draw_content(painter);
}

void currentConditionsView::draw_content(QPainter &painter)
{
    // Laid out as on a page whose origin is the bottom left corner.
    const qreal left = (width() - compassSide) / 2.0;
    // The height left over below the square, measured upwards; draw_compass() turns it back into
    // widget coordinates.
    const qreal bottom = (height() - compassSide) / 2.0;
    draw_compass(painter, QPointF(left, bottom));
}

void currentConditionsView::draw_compass(QPainter &painter, QPointF origin)
{
    const qreal x = origin.x();
    // In a widget 200 high the origin's y is 25, and the top is 200 - 25 - 150 = 25.
    const qreal top = height() - origin.y() - compassSide;   // the square's top in widget units
    const qreal s = compassSide;
    // About 21.7, the inset at which a diagonal meets the outer circle: 75 * (1 - cos 45°) is
    // about 22. It does not follow compassSide, so a new side needs a new value.
    const qreal d = 500.0 / 23.0;
    const QColor ink = palette().color(QPalette::Text);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(x, top, s, s));
    painter.drawLine(QPointF(x + s / 2, top), QPointF(x + s / 2, top + s));
    painter.drawLine(QPointF(x, top + s / 2), QPointF(x + s, top + s / 2));
    QPen thin(ink, 1);
    thin.setColor(QColor(ink.red(), ink.green(), ink.blue(), 120));
    painter.setPen(thin);
    painter.drawLine(QPointF(x + d, top + d), QPointF(x + s - d, top + s - d));
    painter.drawLine(QPointF(x + s - d, top + d), QPointF(x + d, top + s - d));
    painter.setPen(QPen(ink, 1));
    painter.drawEllipse(QRectF(x + 20, top + 20, s - 40, s - 40));

    // The letters sit in the gap between the two circles.
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QPointF centre(x + s / 2, top + s / 2);
    // Halfway between the circles: their radii are 75 and 55, the letters' centres lie at 65.
    const qreal ring = s / 2 - 10;
    const auto letter = [&](const QString &text, qreal dx, qreal dy) {
        const QRectF tight = metrics.tightBoundingRect(text);
        const QPointF at(centre.x() + dx * ring, centre.y() + dy * ring);
        // The axis passes under the letter: clear just the letter's own box.
        painter.fillRect(QRectF(at.x() - tight.width() / 2 - 1, at.y() - tight.height() / 2 - 1,
                                tight.width() + 2, tight.height() + 2),
                         palette().color(QPalette::Base));
        // drawText() takes the baseline's start, and the tight box is measured from that point.
        // Taking off its left and top centres the visible shape of the letter instead of its line
        // box.
        painter.drawText(QPointF(at.x() - tight.width() / 2 - tight.left(),
                                 at.y() - tight.height() / 2 - tight.top()),
                         text);
    };
    letter(QStringLiteral("N"), 0, -1);
    letter(QStringLiteral("S"), 0, 1);
    letter(QStringLiteral("W"), -1, 0);
    letter(QStringLiteral("E"), 1, 0);

    if (!source)
        return;
    for (int location = 0; location < 3; ++location) {
        NivoDataManager *manager = source->dataManager(location);
        if (!manager || !source->isLocationInUse(location) ||
            ReadingHistory::firstReadingIndex(manager->sampleCache()) < 0)
            continue;
        // The pointer's tail starts on the inner circle, 55 from the centre. Places are drawn in
        // index order, so a later one covers an earlier one with the same bearing.
        drawWindPointer(painter, centre, s / 2 - 20, manager->current(SelectorWinddirection),
                        KeyText::locationColour(location));
    }
}

void currentConditionsView::drawWindPointer(QPainter &painter, QPointF centre, qreal radius,
                                            float bearing, const QColor &colour)
{
    // A bearing runs clockwise from north; the pointer sits where the wind comes from and
    // points the way it blows.
    const qreal angle = qDegreesToRadians(qreal(bearing));
    // Widget y grows downwards, hence the minus: bearing 0 gives (0, -1), up, and 90 gives (1, 0),
    // right. An east wind thus has its tail on the right and points left.
    const QPointF outward(std::sin(angle), -std::cos(angle));
    const QPointF across(-outward.y(), outward.x());
    // The tip stops at a quarter of the radius, 13.75 of 55, which keeps the heads of several
    // pointers apart around the centre.
    const QPointF tip = centre + outward * (radius * 0.25);
    const QPointF tail = centre + outward * radius;
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(tail, tip);
    QPainterPath head;
    head.moveTo(tip);
    // The head's base lies 12 back towards the tail and reaches 6 to either side of the shaft.
    head.lineTo(tip + outward * 12 + across * 6);
    head.lineTo(tip + outward * 12 - across * 6);
    head.closeSubpath();
    painter.fillPath(head, colour);
}
