/*
 * Chooses the floating window's picture from the text of the current conditions, the rainfall and
 * the hour, and loads it from the resource folder. pictureName gives a name ending in .psd, with
 * "n " in front at night, or na.jpg without conditions. That name is a key rather than a real
 * file: pathOf drops the ending and takes whatever format lies in the folder, and load renders it
 * at the size needed.
 */
#include "FloaterPictures.h"
#include "base/NivoPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <initializer_list>

namespace {
// Finds the word anywhere in the text and in any case, even inside a longer word, so the order of
// the tests below decides many results.
bool has(const QString &text, const char *word)
{
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

bool hasAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (has(text, word))
            return true;
    }
    return false;
}

QString psd(const char *name)
{
    return QLatin1String(name) + QStringLiteral(".psd");
}

// Must hold each name that getFileNameFromString can return, or allNames will miss a picture.
const char *const dayNames[] = {"light snow", "med snow",    "heavy snow",   "light rain",
                                "rain",       "heavy rain",  "showers",      "icy",
                                "fog",        "sunny",       "mostly sunny", "mostly cloudy",
                                "cloudy",     "very cloudy", "storm"};
}   // namespace

QString FloaterPictures::getFileNameFromString(const QString &text, float rainfall)
{
    // The first match wins. Named snow, hail, drizzle, showers and rain come before the measured
    // rainfall, and that comes before clouds and sun, so "cloudy" with a rainfall of 1.5 gives the
    // rain picture.
    if (has(text, "snow")) {
        if (has(text, "light"))
            return psd("light snow");
        return has(text, "heavy") ? psd("heavy snow") : psd("med snow");
    }
    if (has(text, "hail"))
        return psd("heavy rain");
    if (has(text, "drizzle"))
        return psd("light rain");
    if (has(text, "shower"))
        return psd("showers");
    if (has(text, "rain")) {
        if (has(text, "light"))
            return psd("showers");
        return has(text, "heavy") ? psd("heavy rain") : psd("rain");
    }
    if (rainfall > 2.0f)
        return psd("heavy rain");
    if (rainfall > 1.2f)
        return psd("rain");
    if (rainfall > 0.6f)
        return psd("light rain");
    if (rainfall > 0.1f)
        return psd("showers");
    // The picture names do not follow the wording: "partly cloudy" gives the mostly cloudy picture
    // and "mostly cloudy" the cloudy one.
    if (has(text, "cloud")) {
        if (hasAny(text, {"light", "partly"}))
            return psd("mostly cloudy");
        if (has(text, "mostly"))
            return psd("cloudy");
        return has(text, "heavy") ? psd("very cloudy") : psd("cloudy");
    }
    if (hasAny(text, {"clear", "sunny"}))
        return psd("sunny");
    if (hasAny(text, {"haze", "fog", "mist", "misty"}))
        return psd("fog");
    if (hasAny(text, {"ice", "icy"}))
        return psd("icy");
    if (hasAny(text, {"storm", "thunder"}))
        return psd("storm");
    // From here on the short codes of METAR reports are matched, after the plain words. SNSH must
    // come before SN, which it contains. A plus sign means heavy and a minus sign light, so "-SN"
    // gives light snow and "+RA" heavy rain.
    if (has(text, "SNSH"))
        return psd("light snow");
    if (has(text, "SN")) {
        if (text.contains(QLatin1Char('+')))
            return psd("heavy snow");
        return text.contains(QLatin1Char('-')) ? psd("light snow") : psd("med snow");
    }
    if (has(text, "RA")) {
        if (text.contains(QLatin1Char('+')))
            return psd("heavy rain");
        return text.contains(QLatin1Char('-')) ? psd("light rain") : psd("rain");
    }
    if (has(text, "DZ"))
        return psd("showers");
    if (hasAny(text, {"IC", "PL", "GR", "SG", "GS"}))
        return psd("icy");
    if (hasAny(text, {"BR", "SA", "FU", "HZ", "VA", "PY", "DU"}))
        return psd("fog");
    if (hasAny(text, {"CLR", "SKC"}))
        return psd("sunny");
    if (hasAny(text, {"FEW", "SCT"}))
        return psd("mostly sunny");
    if (has(text, "BKN"))
        return psd("mostly cloudy");
    if (hasAny(text, {"OVC", "TCU", "CB"}))
        return psd("cloudy");
    return psd("mostly cloudy");
}

bool FloaterPictures::isNight(int hour)
{
    // Day runs from 6:00 to 18:59, as the whole hour 18 still counts.
    return hour < 6 || hour > 18;
}

QString FloaterPictures::pictureName(const QString &conditions, float rainfall, int hour)
{
    if (conditions.isEmpty())
        return QStringLiteral("na.jpg");
    const QString name = getFileNameFromString(conditions, rainfall);
    return isNight(hour) ? QStringLiteral("n ") + name : name;
}

QStringList FloaterPictures::allNames()
{
    QStringList names;
    for (const char *name : dayNames)
        names << psd(name);
    // Each picture comes in a day and a night form; na.jpg has just one.
    for (const char *name : dayNames)
        names << QStringLiteral("n ") + psd(name);
    names << QStringLiteral("na.jpg");
    return names;
}

QString FloaterPictures::folder()
{
    return NivoPaths::resourceDir() + QStringLiteral("/FloaterPictures");
}

QString FloaterPictures::pathOf(const QString &name)
{
    const QString stem = QFileInfo(name).completeBaseName();
    const QDir dir(folder());
    // A drawing first: it is sharp at any size.
    if (QFileInfo(dir.filePath(stem + QStringLiteral(".svg"))).isFile())
        return dir.filePath(stem + QStringLiteral(".svg"));
    // Any other format will do, the first by file name. The pattern for "rain" also matches a file
    // like "rain.old.png", so the base name is compared again.
    for (const QString &file :
         dir.entryList({stem + QStringLiteral(".*")}, QDir::Files, QDir::Name)) {
        if (QFileInfo(file).completeBaseName() == stem)
            return dir.filePath(file);
    }
    return {};
}

QImage FloaterPictures::load(const QString &name, const QSize &size, qreal devicePixelRatio)
{
    const QString path = pathOf(name);
    // A missing or unreadable picture gives a null image, for which FloaterPainter::paint draws
    // nothing.
    if (path.isEmpty())
        return {};
    // A size of 128 x 128 at a ratio of 1.5 makes 192 x 192 pixels. Both branches fill it exactly,
    // so a picture of another shape is stretched.
    const QSize pixels = size * devicePixelRatio;
    QImage image;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), pixels));
    } else {
        QImageReader reader(path);
        reader.setScaledSize(pixels);
        image = reader.read();
        if (image.isNull())
            return {};
    }
    // Set after the drawing, because the SVG is rendered in pixels; a ratio set earlier would make
    // the painter scale it a second time.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
