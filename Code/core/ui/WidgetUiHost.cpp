#include "WidgetUiHost.h"
#include "BootWindow.h"
#include "LogWindow.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "core/NivoController.h"
#include "presentation/ui/PresentationWindows.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

WidgetUiHost::WidgetUiHost(QObject *parent)
    : QObject(parent), logWin(std::make_unique<LogWindow>(LogManager::sharedInstance())),
      bootWin(std::make_unique<BootWindow>(LogManager::sharedInstance())),
      graphs(std::make_unique<PresentationWindows>([](int locationIndex) -> NivoDataManager * {
          const NivoController *controller = NivoController::main_controller();
          return controller ? controller->get_Nivodatamanager(locationIndex) : nullptr;
      }))
{}

WidgetUiHost::~WidgetUiHost() = default;

int WidgetUiHost::runAlert(AlertStyle style, const QString &title, const QString &text,
                           const QStringList &buttons)
{
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(text);
    box.setIcon(style == AlertStyle::Critical  ? QMessageBox::Critical
                : style == AlertStyle::Warning ? QMessageBox::Warning
                                               : QMessageBox::Information);
    QList<QPushButton *> added;
    for (const QString &label : buttons)
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole
                                                          : QMessageBox::RejectRole));
    box.exec();
    const qsizetype chosen = added.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return chosen < 0 ? 0 : int(chosen);
}

void WidgetUiHost::showLogWindow()
{
    logWin->show();
    logWin->raise();
}

void WidgetUiHost::showBootWindow(int progressMaximum)
{
    bootWin->setProgressMaximum(progressMaximum);
    bootWin->show();
    bootWin->raise();
}

void WidgetUiHost::reopenWindows()
{
    graphs->reopenWindows();
}

void WidgetUiHost::setStatusBarText(const QString &text)
{
    statusText = text;
    graphs->setStatusBarText(text);
}

void WidgetUiHost::force_redraw()
{
    graphs->force_redraw();
}

void WidgetUiHost::displayReleaseNotes()
{
    const QString notes = NivoPaths::resourceDir() + QStringLiteral("/ReleaseNotes.txt");
    if (QFileInfo::exists(notes))
        QDesktopServices::openUrl(QUrl::fromLocalFile(notes));
}

void WidgetUiHost::displayManual()
{
    const QString manual = NivoPaths::resourceDir() + QStringLiteral("/Manual.html");
    if (QFileInfo::exists(manual))
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
}
