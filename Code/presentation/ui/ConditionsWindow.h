#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class ConditionsWindow;
}
class KeyView;
class currentConditionsView;

// The current-conditions window: the compass with the winds, and every place's newest values.
class ConditionsWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConditionsWindow)
public:
    explicit ConditionsWindow(QWidget *parent = nullptr);
    ~ConditionsWindow() override;

    currentConditionsView *view() const;
    KeyView *keyView() const;
    void force_redraw();

private:
    std::unique_ptr<Ui::ConditionsWindow> ui;
};
