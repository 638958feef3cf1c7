/*
 * Copies the log's whole text into a text field once, then keeps the copy in step through two
 * signals: new entries are added at the end, and what the log drops from its head is cut here by
 * the same number of characters. The window's frame is stored under its object name, so the name
 * is set before the frame is looked up.
 */
#include "LogWindow.h"
#include "base/LogManager.h"
#include "presentation/GraphColours.h"
#include "presentation/ui/PresentationWindows.h"
#include "presentation/ui/WindowFrames.h"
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
    setObjectName(QStringLiteral("logWindow"));
    const std::optional<QRect> saved = WindowFrames::load(objectName());
    setGeometry(saved ? WindowFrames::onScreen(*saved) : PresentationWindows::firstRunLogFrame());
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

LogWindow::~LogWindow()
{
    // During destruction the base class can no longer reach hideEvent() of this class, so a window
    // still open has its frame saved here.
    if (isVisible())
        WindowFrames::save(objectName(), geometry());
}

void LogWindow::applyBackground()
{
    // The desktop's colours, unless the person chose the graphs' background.
    QPalette palette = this->palette();
    if (const std::optional<QColor> chosen = GraphColours::chosenBackground()) {
        palette.setColor(QPalette::Base, *chosen);
        // Keeps the text readable: a lightness of 0.8 gets black text, 0.3 gets white, and exactly
        // 0.5 gets white.
        palette.setColor(QPalette::Text, chosen->lightnessF() > 0.5 ? Qt::black : Qt::white);
    }
    ui->logTextField->setPalette(palette);
}

void LogWindow::changeEvent(QEvent *event)
{
    // The flag stops a palette change that arises while the colours are being applied from
    // starting the same work again.
    if (event->type() == QEvent::PaletteChange && !followingPalette) {
        followingPalette = true;
        applyBackground();
        followingPalette = false;
    }
    QWidget::changeEvent(event);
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
    // With 120 characters, positions 0 to 120 are selected and removed, and what stood at 120
    // becomes the start. The count must fit the document: Qt ignores a position past its end, and
    // nothing would be removed.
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

void LogWindow::hideEvent(QHideEvent *event)
{
    WindowFrames::save(objectName(), geometry());
    QWidget::hideEvent(event);
}

void LogWindow::closeEvent(QCloseEvent *event)
{
    // Only closing clears the flag; a plain hide saves the frame and leaves the flag as it was.
    SettingsStore::sharedInstance()->setBool(false, Keys::logWinOpen);
    QWidget::closeEvent(event);
}
