#include "LogWindow.h"
#include "base/LogManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "ui_LogWindow.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextCursor>

LogWindow::LogWindow(LogManager *log, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::LogWindow>())
{
    ui->setupUi(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(10);
    ui->logTextField->setAccessibleName(tr("Log entries"));
    ui->logTextField->setFont(font);
    applyBackground();
    connect(SettingsStore::sharedInstance(), &SettingsStore::changed, this,
            [this](const QString &key) {
                const ColourKeys colour = Keys::backgroundColour;
                if (key == colour.red || key == colour.green || key == colour.blue)
                    applyBackground();
            });
    ui->logTextField->setPlainText(log->logText());
    connect(log, &LogManager::entryAppended, this, &LogWindow::append);
    connect(log, &LogManager::headTrimmed, this, &LogWindow::trimHead);
    scrollToVisible();
}

LogWindow::~LogWindow() = default;

void LogWindow::applyBackground()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    const QColor background = QColor::fromRgbF(settings->floatForKey(Keys::backgroundColourRed),
                                               settings->floatForKey(Keys::backgroundColourGreen),
                                               settings->floatForKey(Keys::backgroundColourBlue));
    QPalette palette = ui->logTextField->palette();
    palette.setColor(QPalette::Base, background);
    // The desktop's own text colour may be light (a dark theme): follow the background instead.
    palette.setColor(QPalette::Text, background.lightnessF() > 0.5 ? Qt::black : Qt::white);
    ui->logTextField->setPalette(palette);
}

QPalette LogWindow::textPalette() const
{
    return ui->logTextField->palette();
}

QString LogWindow::text() const
{
    return ui->logTextField->toPlainText();
}

void LogWindow::append(const QString &stamp, const QString &entry)
{
    QTextCursor cursor(ui->logTextField->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(stamp + entry);
    scrollToVisible();
}

void LogWindow::trimHead(qsizetype characters)
{
    QTextCursor cursor(ui->logTextField->document());
    cursor.setPosition(0);
    cursor.setPosition(int(characters), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    scrollToVisible();
}

void LogWindow::scrollToVisible()
{
    QScrollBar *bar = ui->logTextField->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LogWindow::showEvent(QShowEvent *event)
{
    SettingsStore::sharedInstance()->setBool(true, Keys::logWinOpen);
    QWidget::showEvent(event);
}

void LogWindow::closeEvent(QCloseEvent *event)
{
    SettingsStore::sharedInstance()->setBool(false, Keys::logWinOpen);
    QWidget::closeEvent(event);
}
