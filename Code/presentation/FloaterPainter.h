#pragma once
#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>

class QPainter;
class WeatherViewSource;

// What the floating window shows of one place and how it is drawn: a weather picture, the
// place's name and its temperature, placed higher while it rises and lower while it falls.
namespace FloaterPainter {
inline constexpr QSizeF viewSize{164, 128};
inline constexpr qreal pictureSide = 128;

struct Content
{
    bool draw = false;         // a place is chosen (floaterLocation 1-3)
    QString pictureName;       // as the picture table names it
    bool icy = false;          // below 1 degree: the picture takes a blue tint
    QString name;              // empty: the texts are left out
    QString temperature;       // "%.1f" and the unit label, or "No reading yet"
    bool noReading = false;    // the place has no reading yet: no temperature to show
    QString conditions;        // as the weather source reported them (not drawn)
    qreal temperatureY = 50;   // from the bottom: 75 rising, 25 falling, 50 steady or unknown
};

// floaterLocation: 0 none, 1-3 the place; now gives day or night.
Content content(const WeatherViewSource &source, int floaterLocation, const QDateTime &now);
void paint(QPainter &painter, const Content &content, const QImage &picture);
}   // namespace FloaterPainter
