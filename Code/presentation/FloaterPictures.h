#pragma once
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// The floating window's weather pictures: which one a conditions text and a rain rate call for,
// and finding it among the resources by the stem of its name.
namespace FloaterPictures {
// "sunny.psd", "n rain.psd" ... and "na.jpg" for no data.
QString getFileNameFromString(const QString &conditions, float rainfall);
// The picture for a place's conditions at an hour of the day ("n " in front at night); "na.jpg"
// without conditions.
QString pictureName(const QString &conditions, float rainfall, int hour);
bool isNight(int hour);
// Every name the two functions above can give.
QStringList allNames();
QString folder();   // <resources>/FloaterPictures
// The file whose name without extension is the stem of the name, or empty.
QString pathOf(const QString &name);
// Drawn at the size, sharp at the ratio; a null image when no file has the stem.
QImage load(const QString &name, const QSize &size, qreal devicePixelRatio = 1.0);
}   // namespace FloaterPictures
