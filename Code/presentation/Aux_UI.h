#pragma once
#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

class WeatherViewSource;

// The application icon picture: one weather item of the dock place at a time, the next
// switched-on item at each call, tinted by the newest reading's quality.
class Aux_UI final
{
    Q_DISABLE_COPY_MOVE(Aux_UI)
public:
    static constexpr int iconSize = 128;

    explicit Aux_UI(const WeatherViewSource *viewSource) : source(viewSource) {}

    struct DockPicture
    {
        bool standard = true;   // the program's own icon instead of a weather item
        int item = 0;           // 1-9 when not standard
        QImage image;
    };
    // The next picture, or none while the program starts or quits (the icon stays as it is).
    std::optional<DockPicture> set_dock_icon(qreal devicePixelRatio = 1.0);
    // One item of one place, drawn in black on a clear picture.
    QImage drawItem(int item, int locationIndex, qreal devicePixelRatio = 1.0) const;
    static QImage addGoodHueToImage(const QImage &image, const QColor &colour);
    static QImage addRedHueToImage(const QImage &image);
    // The program's icon ("Nivo" in the resources), as large as asked.
    static QImage standardIcon(int size = iconSize);
    // "Rising", "Falling", "Fallen", "Steady", "Cal" or nothing, for an hour's change.
    static QString trendWord(float change, bool windSpeedAtZero);
    // Several lines: the place and its newest values, for a tool tip.
    QString trayToolTip() const;
    int itemShownLast() const { return itemCounter; }

private:
    QString valueText(int item, int locationIndex) const;
    // A plate behind the text so that the picture reads on light and dark panels alike.
    static QImage onPlate(const QImage &image, const QColor &textColour);

    const WeatherViewSource *source;   // not owned
    int itemCounter = 1;
};
