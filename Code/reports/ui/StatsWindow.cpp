/*
 * Shows the text that StatsManager builds and asks for a new one when the window is opened or the
 * update button is pressed. The text comes back through the statsChanged signal to showText(),
 * which replaces the page and restores the scroll position. Opening and closing record the
 * window's state in the settings.
 */
#include "StatsWindow.h"
#include "base/LocalDates.h"
#include "ui_StatsWindow.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "base/TimeBaseManager.h"
#include "reports/StatsManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QLocale>
#include <QScrollBar>

StatsWindow::StatsWindow(StatsManager *manager, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::StatsWindow>()), stats(manager)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("StatsManagerWin"));
    connect(stats, &StatsManager::statsChanged, this, &StatsWindow::showText);
    connect(ui->updateButton, &QPushButton::clicked, stats, &StatsManager::doStats);
    connect(ui->queryButton, &QPushButton::clicked, this, &StatsWindow::queryRequested);
    // Text built before this window existed sent its signal too early to be caught, so it is
    // fetched here.
    if (!stats->statsText().isEmpty())
        showText(stats->statsText());
}

StatsWindow::~StatsWindow() = default;

QTextBrowser *StatsWindow::textView() const
{
    return ui->statsTextField;
}

void StatsWindow::showStats()
{
    SettingsStore::sharedInstance()->setBool(true, Keys::StatsWinOpen);
    show();
    raise();
    activateWindow();
    stats->doStats();
}

void StatsWindow::showText(const StyledText &text)
{
    // The reader stays where they were, whatever the new text's length.
    QScrollBar *vertical = ui->statsTextField->verticalScrollBar();
    // Both positions are read before setHtml(), which replaces the document and can move them.
    QScrollBar *horizontal = ui->statsTextField->horizontalScrollBar();
    const int down = vertical->value();
    const int across = horizontal->value();
    ui->statsTextField->setHtml(text.toHtml());
    // The layout is finished first, so the scroll bars know the new length.
    ui->statsTextField->document()->documentLayout()->documentSize();
    // A scroll bar limits the value to its range: a reader at 800 in a text that now ends at 500
    // lands at 500.
    vertical->setValue(down);
    horizontal->setValue(across);
    const QDateTime built = TimeBaseManager::sharedInstance()->getCurrentTimeAsDate();
    ui->builtLabel->setText(NivoFormat::format(
        L("Built at %@"), {QLocale().toString(built.time(), LocalDates::timeFormat(true))}));
}

void StatsWindow::closeEvent(QCloseEvent *event)
{
    SettingsStore::sharedInstance()->setBool(false, Keys::StatsWinOpen);
    event->accept();
}
