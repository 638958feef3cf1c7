/*
 * Lists the panes of the preferences window in display order, each with a function that creates
 * it. Calling all() builds no pane; that happens when an entry's make is called with a context.
 */
#include "PreferencesPanes.h"
#include "AdvancedPane.h"
#include "AlertsPane.h"
#include "ColoursPane.h"
#include "CustomAlertsPrefsPane.h"
#include "DockPane.h"
#include "ImageryPane.h"
#include "LocationsPane.h"
#include "MailPane.h"
#include "MqttPane.h"
#include "NetworksPane.h"
#include "SpeechPane.h"
#include "UnitsPane.h"
#include "WebPane.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("PreferencesPanes", text);
}

// Gives a function that creates a Pane and returns it as the base type, as Entry::make expects.
// The pane must have a constructor that takes the context alone. It is created without a parent,
// so whoever calls make has to give it an owner.
template <typename Pane> auto made()
{
    return [](const PreferencesContext &context) -> PreferencesPane * { return new Pane(context); };
}

}   // namespace

// The titles are translated on each call, so they follow the translator installed at that moment.
// Names and icon names are string literals, so their pointers stay valid after the list is gone.
QList<PreferencesPanes::Entry> PreferencesPanes::all()
{
    return {
        {"locationsPane", tr("Locations"), "go-home", made<LocationsPane>()},
        {"unitsPane", tr("Units"), "accessories-calculator", made<UnitsPane>()},
        {"alertsPane", tr("Alerts"), "dialog-warning", made<AlertsPane>()},
        {"mailPane", tr("E-mail & SMS"), "mail-send", made<MailPane>()},
        {"speechPane", tr("Speech"), "audio-volume-high", made<SpeechPane>()},
        {"dockPane", tr("Dock & Floating window"), "preferences-desktop", made<DockPane>()},
        {"coloursPane", tr("Colours & Graphs"), "applications-graphics", made<ColoursPane>()},
        {"webPane", tr("Web & FTP"), "network-server", made<WebPane>()},
        {"imageryPane", tr("Imagery"), "image-x-generic", made<ImageryPane>()},
        {"customAlertsPane", tr("Custom alerts"), "appointment-new", made<CustomAlertsPrefsPane>()},
        {"mqttPane", tr("MQTT & Home Assistant"), "network-wireless", made<MqttPane>()},
        {"networksPane", tr("Weather networks"), "network-transmit", made<NetworksPane>()},
        {"advancedPane", tr("Advanced"), "preferences-system", made<AdvancedPane>()},
    };
}
