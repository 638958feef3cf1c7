/*
 * Shows start-up progress by following two signals of the log: one moves the bar and changes the
 * line of text, the other closes the window.
 */
#include "BootWindow.h"
#include "base/LogManager.h"
#include "ui_BootWindow.h"

BootWindow::BootWindow(LogManager *log, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::BootWindow>())
{
    ui->setupUi(this);
    connect(log, &LogManager::bootProgress, this, &BootWindow::advance);
    connect(log, &LogManager::bootWindowClosed, this, &QWidget::close);
}

BootWindow::~BootWindow() = default;

void BootWindow::setProgressMaximum(int maximum)
{
    // Set the maximum before the first entries arrive: a count beyond it leaves the bar where it
    // was, while the text still changes.
    ui->bootWinProgress->setRange(0, maximum);
    ui->bootWinProgress->setValue(0);
}

int BootWindow::progress() const
{
    return ui->bootWinProgress->value();
}

QString BootWindow::message() const
{
    return ui->bootWinTextField->text();
}

void BootWindow::advance(int count, const QString &text)
{
    ui->bootWinProgress->setValue(count);
    ui->bootWinTextField->setText(text);
    // Start-up keeps the main thread busy, so the line is drawn now rather than later.
    ui->bootWinTextField->repaint();
}
