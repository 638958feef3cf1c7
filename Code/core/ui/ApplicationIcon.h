#pragma once
#include "presentation/Aux_UI.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <memory>

class NivoActions;
class QSystemTrayIcon;
class WeatherViewSource;

// The weather picture as the program's window icon and in the desktop's tray, with the
// newest values as the tray's tool tip. Without a tray, the window icon alone.
class ApplicationIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApplicationIcon)
public:
    ApplicationIcon(const WeatherViewSource *source, const NivoActions *actions,
                    QObject *parent = nullptr);
    ~ApplicationIcon() override;

    // Into the desktop's tray, or a log entry where it has none.
    void showInTray();
    // The next item of the cycle (the dock timer).
    void set_dock_icon();
    // The same at once, whatever the last change: after the icon's settings changed.
    void update_dock_icon();
    void reset_dock_icon();
    // Nivo.svg at the standard sizes: the icon of every window and of the About box.
    static QIcon programIcon();
    void updateToolTip();
    QString toolTip() const;
    bool hasTray() const { return trayShown; }
    QSystemTrayIcon *tray() const { return trayIcon.get(); }
    int itemShownLast() const { return aux.itemShownLast(); }

private:
    void install(const QImage &image);
    void drawNext();

    static constexpr qint64 minimumRealInterval = 1000;   // milliseconds

    Aux_UI aux;
    QElapsedTimer sinceLastPicture;
    std::unique_ptr<QSystemTrayIcon> trayIcon;
    bool trayShown = false;
};
