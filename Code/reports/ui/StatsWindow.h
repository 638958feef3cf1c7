#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class StatsWindow;
}
class StatsManager;
class StyledText;
class QTextBrowser;

// The statistics window: the records, the summaries of the last days and the month tables of
// every place in use, rebuilt after each reading without moving the reader's place in the text.
// Whether it was open is remembered for the next start.
class StatsWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsWindow)
public:
    explicit StatsWindow(StatsManager *stats, QWidget *parent = nullptr);
    ~StatsWindow() override;

    // Shows the window as the person asked for it: remembered as open, the text built afresh.
    void showStats();
    QTextBrowser *textView() const;

Q_SIGNALS:
    void queryRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showText(const StyledText &text);

    std::unique_ptr<Ui::StatsWindow> ui;
    StatsManager *stats;   // not owned
};
