#include "PreferencesPanes.h"
#include "CustomAlertsPrefsPane.h"
#include "PlaceholderPane.h"
#include "UnitsPane.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("PreferencesPanes", text);
}

template <typename Pane> auto made()
{
    return [](const PreferencesContext &context) -> PreferencesPane * { return new Pane(context); };
}

auto placeholder(const char *text)
{
    return [text](const PreferencesContext &context) -> PreferencesPane * {
        return new PlaceholderPane(context, tr(text));
    };
}
}   // namespace

QList<PreferencesPanes::Entry> PreferencesPanes::all()
{
    return {
        {"locationsPane", tr("Locations"), "go-home",
         placeholder("The places are changed here in a later version.")},
        {"unitsPane", tr("Units"), "accessories-calculator", made<UnitsPane>()},
        {"alertsPane", tr("Alerts"), "dialog-warning", placeholder("Coming soon.")},
        {"mailPane", tr("E-mail & SMS"), "mail-send", placeholder("Coming soon.")},
        {"speechPane", tr("Speech"), "audio-volume-high", placeholder("Coming soon.")},
        {"dockPane", tr("Dock & Floating window"), "preferences-desktop",
         placeholder("Coming soon.")},
        {"coloursPane", tr("Colours & Graphs"), "applications-graphics",
         placeholder("Coming soon.")},
        {"webPane", tr("Web & FTP"), "network-server", placeholder("Coming soon.")},
        {"imageryPane", tr("Imagery"), "image-x-generic", placeholder("Coming soon.")},
        {"customAlertsPane", tr("Custom alerts"), "appointment-new", made<CustomAlertsPrefsPane>()},
        {"advancedPane", tr("Advanced"), "preferences-system", placeholder("Coming soon.")},
    };
}
