#pragma once
#include "presentation/KeyText.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QWidget>

class WeatherViewSource;

// The key beside the graphs: each place's name, colour and readings at the graphs' position,
// stacked in a narrow view and side by side in a wide one.
class KeyView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyView)
public:
    static constexpr int stackedBelowWidth = 300;

    explicit KeyView(QWidget *parent = nullptr);

    static void register_controller(const WeatherViewSource *source);
    void set_font(const QFont &newFont);
    // Always the newest values, whatever the graphs show.
    void setFollowsGraphs(bool follows) { followsGraphs = follows; }
    void force_redraw();
    const QList<KeyBlock> &blocks() const { return shown; }
    // The places one above the other in a narrow or tall view, else side by side.
    bool isStacked() const;

    // The whole of a reading drawn cut short at a point of the view (its tool tip); empty
    // where the reading there is whole.
    QString wholeTextAt(const QPoint &position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    qreal lineHeight(const QFont &face) const;
    qreal blockWidth(const QFont &face) const;
    qreal blockHeight(const QFont &face) const;
    // The view's font, made smaller where a block would not fit in the room it has.
    QFont fittedFont(qreal width, qreal height) const;
    // textWidth: the room for the readings, which are elided beyond it.
    void drawKey(QPainter &painter, const KeyBlock &block, qreal x, qreal y, const QFont &face,
                 qreal textWidth);

    struct DrawnLine
    {
        QRectF box;
        QString text;
        bool elided;
    };

    static const WeatherViewSource *source;   // not owned
    QFont font;
    QList<KeyBlock> shown;
    QList<DrawnLine> drawnLines;   // as last painted
    bool followsGraphs = true;
};
