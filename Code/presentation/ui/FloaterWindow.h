#pragma once
#include <QPointF>
#include <QWidget>

class floaterView;

// A small frameless, see-through window above the others, dragged by its body and never
// above the top of the screen.
class FloaterWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloaterWindow)
public:
    explicit FloaterWindow(QWidget *parent = nullptr);

    floaterView *view() const { return myFloaterView; }
    // Where a drag to the wanted top-left corner leaves the window: x as wanted, its top not
    // above the screen's top edge.
    static QPoint constrainedOrigin(QPoint wanted, const QRect &screenGeometry);
    // The top right corner of the screen the window is on, inside its free area.
    void placeAtStart();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QRect screenGeometry() const;

    floaterView *myFloaterView = nullptr;   // a child
    QPointF initialLocation;
    bool placed = false;
};
