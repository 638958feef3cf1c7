#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class BootWindow;
}
class LogManager;

// The boot window: the first log entries of a run, with a progress bar.
class BootWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BootWindow)
public:
    explicit BootWindow(LogManager *log, QWidget *parent = nullptr);
    ~BootWindow() override;

    void setProgressMaximum(int maximum);
    int progress() const;
    QString message() const;

private:
    void advance(int count, const QString &text);

    std::unique_ptr<Ui::BootWindow> ui;
};
