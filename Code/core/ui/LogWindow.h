#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class LogWindow;
}
class LogManager;

// The log window: a read-only mirror of the log, scrolled to its newest entry.
class LogWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogWindow)
public:
    explicit LogWindow(LogManager *log, QWidget *parent = nullptr);
    ~LogWindow() override;

    QString text() const;
    QPalette textPalette() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void append(const QString &stamp, const QString &entry);
    void trimHead(qsizetype characters);
    void scrollToVisible();
    // The graphs' background colour when the person chose one, else the desktop's.
    void applyBackground();

    std::unique_ptr<Ui::LogWindow> ui;
    bool followingPalette = false;
};
