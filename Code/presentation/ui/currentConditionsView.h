#pragma once
#include <QFont>
#include <QWidget>

class WeatherViewSource;

// The compass of the current-conditions window, with a pointer on the bearing the wind comes
// from at each place in use, in the place's colour.
class currentConditionsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(currentConditionsView)
public:
    static constexpr int compassSide = 150;

    explicit currentConditionsView(QWidget *parent = nullptr);

    static void register_controller(const WeatherViewSource *source);
    void set_font(const QFont &newFont);
    void force_redraw();
    bool is_flipped() const { return false; }

    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void draw_content(QPainter &painter);
    void draw_compass(QPainter &painter, QPointF bottomLeft);
    void drawWindPointer(QPainter &painter, QPointF centre, qreal radius, float bearing,
                         const QColor &colour);

    static const WeatherViewSource *source;   // not owned
    QFont font;
};
