/*
 * Picks a way to change the desktop picture from XDG_CURRENT_DESKTOP and wraps it behind one
 * interface. forRunningDesktop() makes the object and setPicture() then does the work, through a
 * detached gsettings process, a D-Bus message to the Plasma shell, or a listing by xfconf-query
 * followed by one detached process per matching property. None of these waits for the desktop to
 * finish, so true means that the change was set going, not that the picture is on the screen.
 */
#include "DesktopPicture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Looks the program up in PATH first, so a missing tool is reported the same way as one that fails
// to start. The process is detached: its exit code is not seen here.
bool startProgram(const QString &program, const QStringList &arguments, QString *error)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty() || !QProcess::startDetached(path, arguments)) {
        *error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    return true;
}

// GNOME keeps a picture for the light and one for the dark style; Cinnamon one.
class GSettingsDesktop final : public DesktopPicture
{
public:
    GSettingsDesktop(QString schemaName, bool both) : schema(std::move(schemaName)), darkToo(both)
    {}

    bool setPicture(const QString &path, QString *error) override
    {
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        if (!startProgram(QStringLiteral("gsettings"),
                          {QStringLiteral("set"), schema, QStringLiteral("picture-uri"), uri},
                          error))
            return false;
        // With one picture the short circuit returns true without a second process. With two, the
        // dark one is tried only after the light one has started, and a false here can leave the
        // light one already changed.
        return !darkToo ||
               startProgram(
                   QStringLiteral("gsettings"),
                   {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), uri}, error);
    }

private:
    QString schema;
    bool darkToo;
};

// Plasma changes the picture of every desktop through a script run by the shell; the path goes
// into the script as a quoted string literal, so no file name can change what it does.
class PlasmaDesktop final : public DesktopPicture
{
public:
    bool setPicture(const QString &path, QString *error) override
    {
        const QString literal = QString::fromUtf8(
            QJsonDocument::fromVariant(QVariantList{QUrl::fromLocalFile(path).toString()})
                .toJson(QJsonDocument::Compact));   // ["file:///..."]
        const QString script =
            QStringLiteral("var picture = %1[0];"
                           "desktops().forEach(function (d) {"
                           "d.wallpaperPlugin = 'org.kde.image';"
                           "d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                           "d.writeConfig('Image', picture); });")
                .arg(literal);
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
            QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
        call << script;
        // send() queues the message without waiting for a reply, so an error inside the script
        // does not come back as false.
        if (!QDBusConnection::sessionBus().send(call)) {
            *error = QStringLiteral("cannot reach the Plasma shell over D-Bus");
            return false;
        }
        return true;
    }
};

// XFCE keeps a picture per monitor and workspace: each "last-image" property is set.
class XfceDesktop final : public DesktopPicture
{
public:
    bool setPicture(const QString &path, QString *error) override
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
        if (program.isEmpty()) {
            *error = QStringLiteral("cannot start xfconf-query");
            return false;
        }
        // The listing outlives this call, so the process is on the heap and deletes itself when it
        // finishes or reports an error. Both may happen for one process, and a repeated
        // deleteLater() does no harm.
        auto *list = new QProcess;
        // Program and path are captured by value because setPicture() has returned by the time
        // this runs.
        QObject::connect(list, &QProcess::finished, list, [list, program, path] {
            const QStringList properties =
                QString::fromUtf8(list->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            // The list holds one property a line.
            // "/backdrop/screen0/monitor0/workspace0/last-image" is set, while one ending in
            // "/image-style" is passed over.
            for (const QString &property : properties) {
                if (property.trimmed().endsWith(QLatin1String("/last-image")))
                    QProcess::startDetached(program,
                                            {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                             QStringLiteral("-p"), property.trimmed(),
                                             QStringLiteral("-s"), path});
            }
            list->deleteLater();
        });
        QObject::connect(list, &QProcess::errorOccurred, list, &QObject::deleteLater);
        list->start(program,
                    {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")});
        return true;
    }
};

// Stands in for a desktop with no known method, so callers get an object and a reason instead of a
// null pointer.
class UnknownDesktop final : public DesktopPicture
{
public:
    explicit UnknownDesktop(QString desktopName) : name(std::move(desktopName)) {}

    bool setPicture(const QString &, QString *error) override
    {
        *error = name.isEmpty()
                     ? QStringLiteral("no desktop is named in XDG_CURRENT_DESKTOP")
                     : QStringLiteral("the desktop \"%1\" is not one whose picture Nivostat "
                                      "can set (GNOME, Cinnamon, KDE Plasma, XFCE)")
                           .arg(name);
        return false;
    }

private:
    QString name;
};
}   // namespace

std::unique_ptr<DesktopPicture> DesktopPicture::forRunningDesktop()
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // The variable may hold several names: "ubuntu:GNOME" gives UBUNTU and GNOME. Whole entries
    // are compared, not parts of them, so "GNOME-Classic" alone does not count as GNOME.
    const QStringList names = desktop.toUpper().split(u':', Qt::SkipEmptyParts);
    const auto named = [&names](const char *name) { return names.contains(QLatin1String(name)); };
    // The order of the tests decides when several names match: "X-Cinnamon:GNOME" gets the
    // Cinnamon schema, not the GNOME one.
    if (named("CINNAMON") || named("X-CINNAMON"))
        return std::make_unique<GSettingsDesktop>(QStringLiteral("org.cinnamon.desktop.background"),
                                                  false);
    if (named("GNOME") || named("UNITY") || named("UBUNTU") || named("BUDGIE"))
        return std::make_unique<GSettingsDesktop>(QStringLiteral("org.gnome.desktop.background"),
                                                  true);
    if (named("KDE"))
        return std::make_unique<PlasmaDesktop>();
    if (named("XFCE"))
        return std::make_unique<XfceDesktop>();
    // The name is passed in its original spelling, not in capitals, for the error message.
    return std::make_unique<UnknownDesktop>(desktop);
}
