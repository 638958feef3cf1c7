/*
 * Decides what the floating window shows of one place, then paints it. content gathers the picture
 * name, texts and height into a plain Content, and paint draws from that and an image the caller
 * supplies, without asking the weather source again. The empty fields matter: paint leaves out
 * both texts if the name or the temperature is empty.
 */
#include "FloaterPainter.h"
#include "FloaterPictures.h"
#include "WeatherViewSource.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "datastore/ReadingHistory.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

FloaterPainter::Content FloaterPainter::content(const WeatherViewSource &source,
                                                int floaterLocation, const QDateTime &now)
{
    Content result;
    if (floaterLocation < 1 || floaterLocation > 3)
        return result;
    // Floater places count from 1, the source's from 0.
    const int index = floaterLocation - 1;
    result.draw = true;
    NivoDataManager *manager = source.dataManager(index);
    const QString conditions = source.currentConditions(index);
    result.conditions = conditions;
    if (!manager || conditions.isEmpty()) {
        result.pictureName = QStringLiteral("na.jpg");
    } else {
        result.pictureName = FloaterPictures::pictureName(
            conditions, manager->currentMetric(SelectorPrecipitation), now.time().hour());
    }
    const QString unit = source.unitsString(SelectorTemperature);
    result.name = source.locationName(index);
    // Without a unit no temperature can be written. Clearing the name makes paint show the picture
    // alone.
    if (!manager || unit.isEmpty()) {
        result.name.clear();
        return result;
    }
    // Tested before the manager's temperature is read, so a place with an empty history shows the
    // notice instead of a number.
    if (ReadingHistory::firstReadingIndex(manager->sampleCache()) < 0) {
        result.pictureName = QStringLiteral("na.jpg");
        result.noReading = true;
        result.temperature = L("No reading yet");
        return result;
    }
    const float temperature = manager->current(SelectorTemperature);
    const float change = manager->changeOverHour(SelectorTemperature);
    result.icy = temperature < 1.0f;
    result.temperature = NivoFormat::format(QStringLiteral("%.1f"), {double(temperature)}) + unit;
    // A change above 100000 stands for an unknown one and must not count as rising.
    if (change > 100000.0f || change == 0.0f)
        result.temperatureY = 50;
    else
        result.temperatureY = change > 0 ? 75 : 25;
    return result;
}

namespace {
// The window is laid out in its own units (164 x 128), so the sizes are in those units too.
QFont systemFontOf(int size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    return font;
}

// White inside a dark outline: it reads over the light and the dark parts of any picture or
// desktop.
void shadowed(QPainter &painter, const QString &text, const QFont &font, qreal x, qreal yUp)
{
    const QFontMetricsF metrics(font);
    // yUp is the distance from the window's bottom to the text's box, while addText wants the
    // baseline. With yUp 25 and a descent of 4 the baseline is at 128 - 25 - 4 = 99.
    const qreal baseline = FloaterPainter::viewSize.height() - yUp - metrics.descent();
    QPainterPath path;
    path.addText(QPointF(x, baseline), font, text);
    // Size 18 gives an outline of 3; size 11 would give 1.8 and is raised to 2. The stroke lies
    // half inside the letters, so the white fill must come after it.
    const qreal outline = qMax<qreal>(2.0, font.pixelSize() / 6.0);
    painter.strokePath(
        path, QPen(QColor(0, 0, 0, 200), outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
}
}   // namespace

void FloaterPainter::paint(QPainter &painter, const Content &content, const QImage &picture)
{
    if (!content.draw || picture.isNull())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF pictureRect(0, viewSize.height() - pictureSide, pictureSide, pictureSide);
    if (content.icy) {
        // The tint goes on a copy, so the caller can use its picture again once it is warmer.
        // SourceAtop leaves the clear parts clear.
        QImage tinted = picture.copy();
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        tint.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()),
                      QColor::fromRgbF(0.6f, 0.6f, 1.0f, 0.6f));
        tint.end();
        painter.drawImage(pictureRect, tinted);
    } else {
        painter.drawImage(pictureRect, picture);
    }
    if (content.name.isEmpty() || content.temperature.isEmpty())
        return;
    const QFont nameFont = systemFontOf(11);
    const QFontMetricsF nameMetrics(nameFont);
    const QString name = nameMetrics.elidedText(content.name, Qt::ElideRight, viewSize.width() - 2);
    // Sets the name 10 units from the right edge: a width of 100 starts at 164 - 110 = 54. A name
    // near the full width would start left of the window and is held at 1.
    const qreal nameX =
        qMax<qreal>(1, viewSize.width() - (nameMetrics.horizontalAdvance(name) + 10));
    shadowed(painter, name, nameFont, nameX, 119 - (nameMetrics.height() + 5));
    if (content.noReading) {
        const QFont small = systemFontOf(13);
        const qreal width = QFontMetricsF(small).horizontalAdvance(content.temperature);
        shadowed(painter, content.temperature, small, qMax<qreal>(1, viewSize.width() - width - 6),
                 content.temperatureY);
        return;
    }
    shadowed(painter, content.temperature, systemFontOf(18), 60, content.temperatureY);
}
