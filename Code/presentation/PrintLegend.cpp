/*
 * Paints a two-row footer: colour swatches and names read from the settings above, the print time
 * beneath. The painter's state is saved first and restored at the end, so the caller's font and
 * pen survive.
 */
#include "PrintLegend.h"
#include "base/LocalDates.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

namespace PrintLegend {

void draw(QPainter *painter, const QSizeF &size, const QDateTime &printedAt)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    painter->save();
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    painter->setFont(font);
    // Measured for the painter's own device, so that heights and shortened names suit the page
    // rather than the screen.
    const QFontMetricsF metrics(font, painter->device());
    const double h = size.height();
    // Positions below count from the bottom left, as the page layout gives them.
    const auto textAt = [&](double x, double y, const QString &text) {
        painter->drawText(QRectF(x, h - y - metrics.height(), size.width() - x, metrics.height()),
                          Qt::AlignLeft | Qt::AlignBottom, text);
    };
    painter->setPen(Qt::black);
    for (int location = 0; location < 3; ++location) {
        if (!settings->boolForKey(Keys::LocationInUse.ofIndex(location)))
            continue;
        // Columns follow the index: with places 0 and 2 in use, they start at 0 and 360 and the
        // middle stays blank.
        const double x = 180.0 * location;
        QColor colour;
        colour.setRgbF(
            std::clamp(settings->floatForKey(Keys::LocationColourRed.ofIndex(location)), 0.f, 1.f),
            std::clamp(settings->floatForKey(Keys::LocationColourGreen.ofIndex(location)), 0.f,
                       1.f),
            std::clamp(settings->floatForKey(Keys::LocationColourBlue.ofIndex(location)), 0.f,
                       1.f));
        painter->fillRect(QRectF(x, h - 20 - 5, 4, 5), colour);
        // The name starts 9 in and is cut to 165, so it ends by 174, before the next column at
        // 180.
        textAt(x + 9, 17,
               metrics.elidedText(settings->stringForKey(Keys::Location.ofIndex(location)),
                                  Qt::ElideRight, 165));
    }
    textAt(
        0, 2,
        NivoFormat::format(L("Printed by Nivostat at %@"), {LocalDates::timeAndDate(printedAt)}));
    painter->restore();
}

}   // namespace PrintLegend
