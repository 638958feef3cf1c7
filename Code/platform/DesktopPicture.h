#pragma once
#include <QString>
#include <memory>

// Sets the desktop picture of the running desktop to a file.
class DesktopPicture
{
public:
    virtual ~DesktopPicture() = default;

    // Starts the desktop's own way of changing its picture and returns at once; false, with the
    // reason, when the desktop is not one this knows or its tool cannot be started.
    virtual bool setPicture(const QString &path, QString *error) = 0;

    // The one for the desktop this session runs (XDG_CURRENT_DESKTOP): GNOME and Cinnamon
    // through gsettings, KDE Plasma over D-Bus, XFCE through xfconf-query.
    static std::unique_ptr<DesktopPicture> forRunningDesktop();
};
