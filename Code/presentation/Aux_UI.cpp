/*
 * Draws an icon picture that steps through weather items, and builds the tool tip text from the
 * same kind of readings. set_dock_icon picks the next switched-on item, drawItem paints it in
 * black on a clear picture, a tint recolours those pixels by the quality of a reading, and onPlate
 * lays the result over a rounded plate. Both the icon and the tool tip start from the place in
 * dockShowLocationMenu and ask the view source for its data manager. itemCounter carries the item
 * shown last from one call to the next.
 */
#include "Aux_UI.h"
#include "CompassWords.h"
#include "HourChangeText.h"
#include "WeatherViewSource.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QSvgRenderer>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// The order is the item numbering: item 1 is temperature and item 9 the time. itemOn subtracts 1
// to index it, so it must be given 1 to 9.
constexpr BoolKey itemSwitches[] = {
    Keys::dockShowTemperature,   Keys::dockShowDewpoint,  Keys::dockShowWindchill,
    Keys::dockShowPressure,      Keys::dockShowWindspeed, Keys::dockShowWinddirection,
    Keys::dockShowPrecipitation, Keys::dockShowCurrent,   Keys::dockShowTime};

bool itemOn(int item)
{
    return settings()->boolForKey(itemSwitches[item - 1]);
}

// The size is set in pixels, not points, because drawCentred reads it back with pixelSize. Qt
// wants a pixel size above 0, hence the floor of 1.
QFont fontOfSize(qreal size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

// The width text may take: the picture less the plate's rim.
constexpr qreal usableWidth = Aux_UI::iconSize - 8;

// The largest size from start down, in steps of 2, at which the text fits across.
QFont fittingFont(const QString &text, int start)
{
    int size = start;
    // With 120 units to fill, a start of 64 tries 64, 62, 60 and so on. The loop gives up at 2 or
    // below, so a very long text may still be too wide.
    while (size > 2 && QFontMetricsF(fontOfSize(size)).horizontalAdvance(text) > usableWidth)
        size -= 2;
    return fontOfSize(size);
}

// Draws text centred across the picture with its box's bottom y units above the bottom edge;
// a text too wide for the picture at the size asked is drawn smaller.
void drawCentred(QPainter &painter, const QString &text, const QFont &asked, qreal y)
{
    const QFont font = fittingFont(text, asked.pixelSize());
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    // Turns a distance from the bottom into a painter coordinate, which grows downwards. With y 10
    // and a text height of 48 the top is 128 - 10 - 48 = 70, and the box ends at 118.
    const qreal top = Aux_UI::iconSize - y - metrics.height();
    painter.setFont(font);
    painter.drawText(QPointF((Aux_UI::iconSize - width) / 2, top + metrics.ascent()), text);
}

QImage blank(qreal devicePixelRatio)
{
    // At a ratio of 2 the image has 256 x 256 pixels, but a painter on it still works in 128
    // units, so the layout numbers hold at any ratio.
    const int pixels = qRound(Aux_UI::iconSize * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// SourceAtop keeps the alpha of what is there, so the colour lands on drawn pixels and clear ones
// stay clear. This works on a copy; the caller's image is unchanged.
QImage tinted(const QImage &image, const QColor &colour, qreal fraction)
{
    QImage result = image.copy();
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.setOpacity(fraction);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), colour);
    return result;
}

QString directionText(NivoDataManager *manager, float degrees)
{
    // Form 0 writes the degrees padded to three digits, so 7 reads 007. Other forms go to
    // CompassWords, which tells 1 (32 points) from the rest (4 points).
    const int form = manager->get_units(SelectorWinddirection);
    if (form == 0)
        return NivoFormat::format(QStringLiteral("%03.0f"), {double(degrees)});
    return CompassWords::name(degrees, form);
}

QString pressureFormat()
{
    const qint64 units = settings()->integerForKey(Keys::pressureUnitsMenu);
    return units == 0 || units == 2 ? QStringLiteral("%.0f") : QStringLiteral("%.1f");
}
}   // namespace

QString Aux_UI::trendWord(float change, bool windSpeedAtZero)
{
    // Changes beyond 100000 either way are not treated as real ones: above gives "Cal", below
    // gives an empty word. They must be sorted out before the plain sign tests, which would call
    // them rising or falling.
    if (change > 100000.0f)
        return L("Cal");
    if (change < -100000.0f)
        return {};
    // A wind that has dropped to zero cannot fall further, so it gets the finished form.
    if (change < 0)
        return windSpeedAtZero ? L("Fallen") : L("Falling");
    if (change > 0)
        return L("Rising");
    return L("Steady");
}

std::optional<Aux_UI::DockPicture> Aux_UI::set_dock_icon(qreal devicePixelRatio)
{
    if (!source || source->isShuttingDown() || !source->isBooted())
        return std::nullopt;
    DockPicture picture;
    const int location = int(settings()->integerForKey(Keys::dockShowLocationMenu));
    bool anyCounted = false;
    // Items 3, 6 and 7 are not counted: with just wind chill, wind direction or precipitation
    // switched on, the standard icon is shown. They still take their turn once one of the counted
    // items is on.
    for (int item : {1, 2, 4, 5, 8, 9})
        anyCounted = anyCounted || itemOn(item);
    NivoDataManager *manager = source->dataManager(location);
    if (!anyCounted || !source->isLocationInUse(location) || !manager) {
        picture.image = standardIcon(qRound(iconSize * devicePixelRatio));
        return picture;
    }
    // Walks the ring from the item after the last one, with 9 followed by 1. If 5 was shown last
    // and 2 and 5 are on, it tries 6, 7, 8, 9, 1 and stops at 2. Nine steps come back to the
    // starting item, so a single switched-on item is found again. As the counter starts at 1, item
    // 2 is the first one tried.
    int item = itemCounter;
    for (int step = 0; step < 9; ++step) {
        item = item % 9 + 1;
        if (itemOn(item))
            break;
    }
    itemCounter = item;

    const QImage drawn = drawItem(item, location, devicePixelRatio);
    // Items 8 and 9 take their tint from place 0, the others from the chosen place. A missing
    // manager counts as not good.
    NivoDataManager *judged = item >= 8 ? source->dataManager(0) : manager;
    const bool good = judged && judged->currentValidation() == 4;
    const QColor text = QColor::fromRgbF(settings()->floatForKey(Keys::dockTextRed),
                                         settings()->floatForKey(Keys::dockTextGreen),
                                         settings()->floatForKey(Keys::dockTextBlue));
    // The tint comes before the plate, because afterwards the plate's own pixels would be
    // recoloured too. onPlate gets the colour the text ends up in, so that it can choose a
    // contrasting plate.
    const QImage hued = good ? addGoodHueToImage(drawn, text) : addRedHueToImage(drawn);
    picture.standard = false;
    picture.item = item;
    picture.image = onPlate(hued, good ? text : QColor(Qt::red));
    return picture;
}

QImage Aux_UI::drawItem(int item, int locationIndex, qreal devicePixelRatio) const
{
    QImage image = blank(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    NivoDataManager *manager = source ? source->dataManager(locationIndex) : nullptr;

    // The time is that of place 0, whatever locationIndex says. The three heights stack the lines
    // from the bottom: the time at 10, "at" at 56 and "Updated" at 94.
    if (item == 9) {
        NivoDataManager *first = source ? source->dataManager(0) : nullptr;
        const QString time = first ? NivoFormat::formatDate(QStringLiteral("%H:%M"),
                                                            first->get_date_of_last_sample())
                                   : QString();
        drawCentred(painter, time, fontOfSize(40), 10);
        drawCentred(painter, L("Updated"), fontOfSize(32), 94);
        drawCentred(painter, L("at"), fontOfSize(32), 56);
        return image;
    }
    if (item == 8) {
        const QString conditions = source ? source->currentConditions(locationIndex) : QString();
        // Just the first and last words are drawn when there are several: "light rain showers"
        // shows "light" above "showers". Without any word the picture reads "Current" over "Cal".
        const QStringList words = conditions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            drawCentred(painter, L("Current"), fontOfSize(32), 96);
            drawCentred(painter, L("Cal"), fontOfSize(48), 24);
        } else if (words.size() == 1) {
            const QFont font = fittingFont(words.first(), 96);
            drawCentred(painter, words.first(), font,
                        (iconSize - QFontMetricsF(font).height()) / 2 - 10);
        } else {
            // Each word is sized on its own, so a short one may be larger than its partner. Both
            // are centred on the height and then moved 32 units up or down.
            const QFont first = fittingFont(words.first(), 96);
            const QFont last = fittingFont(words.last(), 96);
            drawCentred(painter, words.first(), first,
                        (iconSize - QFontMetricsF(first).height()) / 2 + 32);
            drawCentred(painter, words.last(), last,
                        (iconSize - QFontMetricsF(last).height()) / 2 - 32);
        }
        return image;
    }
    // An unknown item or a place without a manager gives the clear picture, not an error.
    if (item < 1 || item > 7 || !manager)
        return image;
    static const char *const labels[] = {"Temp",   "Dew",     "WChill", "Press",
                                         "WSpeed", "WindDir", "Precip"};
    // Items 1 to 7 double as DataSelector values, so the enum, the labels above and itemSwitches
    // must keep the same order.
    const auto selector = DataSelector(item);
    const float value = manager->current(selector);
    const float change = manager->changeOverHour(selector);
    const QString valueString = valueText(item, locationIndex);
    const QFont valueFont = fittingFont(valueString, 64);
    // The font is fitted before its height is used for centring. drawCentred fits again but finds
    // the text already narrow enough, so the size stays the same.
    drawCentred(painter, valueString, valueFont,
                (iconSize - QFontMetricsF(valueFont).height()) / 2);
    drawCentred(painter, L(labels[item - 1]), fontOfSize(32), 92);
    drawCentred(painter, trendWord(change, selector == SelectorWindspeed && value == 0.0f),
                fontOfSize(36), 2);
    return image;
}

QString Aux_UI::valueText(int item, int locationIndex) const
{
    NivoDataManager *manager = source ? source->dataManager(locationIndex) : nullptr;
    if (!manager)
        return {};
    const auto selector = DataSelector(item);
    const double value = manager->current(selector);
    // The number of decimals depends on the item: pressure follows its unit setting, precipitation
    // has two, and the direction may be a name. The rest have one.
    switch (item) {
    case 4:
        return NivoFormat::format(pressureFormat(), {value});
    case 6:
        return directionText(manager, float(value));
    case 7:
        return NivoFormat::format(QStringLiteral("%.2f"), {value});
    default:
        return NivoFormat::format(QStringLiteral("%.1f"), {value});
    }
}

QImage Aux_UI::addGoodHueToImage(const QImage &image, const QColor &colour)
{
    return tinted(image, colour, 1.0);
}

QImage Aux_UI::addRedHueToImage(const QImage &image)
{
    // At 0.95 a little of the black drawing shows through, which leaves the red slightly darker
    // than pure red.
    return tinted(image, QColor(Qt::red), 0.95);
}

QImage Aux_UI::onPlate(const QImage &image, const QColor &textColour)
{
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // Light text gets a nearly black plate and dark text a nearly white one. Both have alpha 235
    // of 255, so a trace of the panel behind shows.
    const QColor plate =
        textColour.lightnessF() > 0.5 ? QColor(40, 40, 40, 235) : QColor(250, 250, 250, 235);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, iconSize - 4, iconSize - 4), 18, 18);
    painter.fillPath(path, plate);
    painter.drawImage(QPointF(0, 0), image);
    return result;
}

QImage Aux_UI::standardIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(NivoPaths::resourceDir() + QStringLiteral("/Nivo.svg"));
    // If the drawing cannot be loaded, the result is a fully transparent image of the size asked,
    // not a null one.
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    return image;
}

QString Aux_UI::trayToolTip() const
{
    QStringList lines;
    if (!source)
        return QStringLiteral("Nivostat");
    // If the chosen place is not in use, the first one in use among places 0 to 2 stands in. -1
    // means that none was found, and must not reach dataManager.
    int location = int(settings()->integerForKey(Keys::dockShowLocationMenu));
    if (!source->isLocationInUse(location)) {
        location = -1;
        for (int index = 0; index < 3 && location < 0; ++index) {
            if (source->isLocationInUse(index))
                location = index;
        }
    }
    NivoDataManager *manager = location >= 0 ? source->dataManager(location) : nullptr;
    if (location < 0)
        return QStringLiteral("Nivostat\n") + L("No place is in use");
    lines << QStringLiteral("Nivostat: ") + source->locationName(location);
    if (!manager || manager->getTIofLastSample() <= 0) {
        lines << L("No readings yet");
        return lines.join(QLatin1Char('\n'));
    }
    const auto value = [&](DataSelector selector) { return double(manager->current(selector)); };
    const auto trend = [&](DataSelector selector) {
        const QString word = trendWord(manager->changeOverHour(selector),
                                       selector == SelectorWindspeed && value(selector) == 0.0);
        // The comma belongs to the word, so an empty trend leaves no stray punctuation after the
        // value.
        return word.isEmpty() ? QString() : QStringLiteral(", ") + word.toLower();
    };
    lines << NivoFormat::format(
                 L("Temperature %.1f%@"),
                 {value(SelectorTemperature), source->unitsString(SelectorTemperature)}) +
                 trend(SelectorTemperature);
    lines << NivoFormat::format(L("Dew point %.1f%@"),
                                {value(SelectorDewpoint), source->unitsString(SelectorDewpoint)});
    // The number format is joined in before formatting, so the line shows as many decimals as the
    // icon does for the same unit setting.
    lines << NivoFormat::format(L("Pressure ") + pressureFormat() + QStringLiteral(" %@"),
                                {value(SelectorPressure), source->unitsString(SelectorPressure)}) +
                 trend(SelectorPressure);
    // In a sentence the direction is written in words, as the key and the pages write it.
    const int directionForm = manager->get_units(SelectorWinddirection);
    const float degrees = float(value(SelectorWinddirection));
    const QString direction = directionForm == 0
                                  ? directionText(manager, degrees) + QStringLiteral("\u00b0")
                                  : CompassWords::fullyExpanded(degrees, directionForm);
    lines << NivoFormat::format(
        L("Wind %.1f %@ from %@"),
        {value(SelectorWindspeed), source->unitsString(SelectorWindspeed), direction});
    lines << NivoFormat::format(
        L("Precipitation %.2f %@/h"),
        {value(SelectorPrecipitation), source->unitsString(SelectorPrecipitation)});
    const QString conditions = source->currentConditions(location);
    if (!conditions.isEmpty())
        lines << conditions;
    lines << NivoFormat::format(
        L("Updated at %@"),
        {NivoFormat::formatDate(QStringLiteral("%H:%M"), manager->get_date_of_last_sample())});
    if (manager->currentValidation() != 4)
        lines << L("The newest reading is not a good one.");
    return lines.join(QLatin1Char('\n'));
}
