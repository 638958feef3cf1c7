#pragma once
#include <QObject>

class QWidget;

// Gives every control of the program's windows an accessible name, so a screen reader can say
// what it is: a control without a text of its own (an icon button, a slider, a field) is named
// by its tool tip or by the label that points to it. Watches every window as it is shown.
class AccessibleNames final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessibleNames)
public:
    explicit AccessibleNames(QObject *parent = nullptr);

    // Names the unnamed controls inside root.
    static void fillIn(QWidget *root);
    // A control a screen reader needs a name for.
    static bool isControl(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
