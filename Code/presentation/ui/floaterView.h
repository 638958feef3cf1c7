#pragma once
#include "presentation/FloaterPainter.h"

#include <QWidget>

class WeatherViewSource;

// The floating window's content: the chosen place's weather picture, name and temperature on
// a clear background.
class floaterView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(floaterView)
public:
    explicit floaterView(QWidget *parent = nullptr);

    void setController(const WeatherViewSource *newSource) { source = newSource; }
    void forceRedraw();
    // The picture name for the chosen place now ("na.jpg" without one).
    QString getFloaterImage() const;
    const FloaterPainter::Content &shownContent() const { return shown; }

    QSize sizeHint() const override { return FloaterPainter::viewSize.toSize(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FloaterPainter::Content currentContent() const;

    const WeatherViewSource *source = nullptr;   // not owned
    FloaterPainter::Content shown;
};
