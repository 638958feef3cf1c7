#pragma once
#include <QColor>
#include <QString>
#include <QStringList>

class WeatherViewSource;

// The texts of one place's block on the key: eight lines of readings at the graphs' scroll
// position (the newest values at index 0, the stored ones further back).
struct KeyBlock
{
    bool inUse = false;
    bool bad = false;         // the sample at the index is not a good reading: drawn in red
    bool noReading = false;   // nothing measured there (or not yet at all): no values
    QString name;
    QColor colour;
    QStringList lines;   // eight when in use and measured; "Not in use" otherwise
};

namespace KeyText {
KeyBlock block(const WeatherViewSource &source, int locationIndex, int scrollIndex);
QColor locationColour(int locationIndex);
}   // namespace KeyText
