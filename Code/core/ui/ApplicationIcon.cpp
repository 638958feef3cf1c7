#include "ApplicationIcon.h"
#include "NivoActions.h"
#include "base/Localization.h"
#include "base/LogManager.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

ApplicationIcon::ApplicationIcon(const WeatherViewSource *source, const NivoActions *actions,
                                 QObject *parent)
    : QObject(parent), aux(source), trayIcon(std::make_unique<QSystemTrayIcon>())
{
    trayIcon->setContextMenu(actions->buildTrayMenu());
    connect(trayIcon.get(), &QSystemTrayIcon::activated, this,
            [actions](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    actions->action(NivoActions::ShowAllWindows)->trigger();
            });
    QApplication::setWindowIcon(programIcon());
    reset_dock_icon();
    updateToolTip();
}

void ApplicationIcon::showInTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon->show();
        trayShown = true;
    } else {
        logEntry(L("The desktop has no system tray: the weather shows in the window icon "
                   "only."));
    }
}

ApplicationIcon::~ApplicationIcon()
{
    delete trayIcon->contextMenu();
}

void ApplicationIcon::install(const QImage &image)
{
    trayIcon->setIcon(QIcon(QPixmap::fromImage(image)));
}

QIcon ApplicationIcon::programIcon()
{
    // The program's own logo at the sizes desktops ask for; the weather goes to the tray only,
    // where it can be read.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(Aux_UI::standardIcon(size)));
    return icon;
}

void ApplicationIcon::set_dock_icon()
{
    // A fast clock (or a tiny dockUpdateTime) would redraw faster than anyone can read, at the
    // cost of a whole core: one change a second of real time at most.
    if (sinceLastPicture.isValid() && sinceLastPicture.elapsed() < minimumRealInterval)
        return;
    drawNext();
}

void ApplicationIcon::update_dock_icon()
{
    drawNext();
}

void ApplicationIcon::drawNext()
{
    sinceLastPicture.start();
    const std::optional<Aux_UI::DockPicture> picture = aux.set_dock_icon(2.0);
    if (!picture)
        return;
    install(picture->image);
    updateToolTip();
}

void ApplicationIcon::reset_dock_icon()
{
    install(Aux_UI::standardIcon(2 * Aux_UI::iconSize));
}

void ApplicationIcon::updateToolTip()
{
    trayIcon->setToolTip(aux.trayToolTip());
}

QString ApplicationIcon::toolTip() const
{
    return trayIcon->toolTip();
}
