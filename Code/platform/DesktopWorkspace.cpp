/*
 * Turns a path into an outcome by a chain of tests whose order matters: existence first, then
 * executable files, and only then the need for a desktop. A program can therefore be started in a
 * headless run, where a document gives NoDesktop.
 */
#include "DesktopWorkspace.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

bool DesktopWorkspace::hasDesktop()
{
    // platformName() is meaningful only with a QGuiApplication, so a console program is answered
    // first.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

Workspace::Outcome DesktopWorkspace::openFile(const QString &path)
{
    if (path.isEmpty())
        return Outcome::Failed;
    const QFileInfo item(path);
    if (!item.exists())
        return Outcome::Failed;
    // Folders usually carry the execute bit too; isFile() keeps them out of this branch.
    if (item.isFile() && item.isExecutable()) {
        // The path is the program itself: no shell sees it, so blanks and quotes in it are
        // plain characters.
        return QProcess::startDetached(item.absoluteFilePath(), {}, item.absolutePath())
                   ? Outcome::Started
                   : Outcome::Failed;
    }
    if (!hasDesktop())
        return Outcome::NoDesktop;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(item.absoluteFilePath()))
               ? Outcome::Opened
               : Outcome::Failed;
}
