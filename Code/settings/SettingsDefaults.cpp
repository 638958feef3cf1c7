#include "SettingsDefaults.h"

#include "base/NivoPaths.h"

#include <QHash>

using SettingsDefaults::Key;
using SettingsDefaults::Kind;

namespace {
const QVariant none;

QString webNotes(int location)
{
    return QStringLiteral(
               "<H4> Page Notes</H4>You can enter information about the location in the 'Location "
               "%1 Notes' field of Nivo's Web 2 preference pane. You can use HTML  tags and Nivo "
               "macro tokens. Useful items might be a description of the location, its latitude "
               "and longitude, which direction the web cam is facing etc.")
        .arg(location);
}

QList<Key> buildTable()
{
    const QVariant yes = QStringLiteral("YES");
    const QVariant no = QStringLiteral("NO");
    const QVariant one = QStringLiteral("1");
    auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    QList<Key> t = {
        // Locations and weather sources.
        {"Location1", Kind::String, s("GLASGOW, United Kingdom")},
        {"Location2", Kind::String, s("Cupertino, California")},
        {"Location3", Kind::String, s("Sydney, New South Wales")},
        {"Location1search", Kind::String, s("Glasgow")},
        {"Location2search", Kind::String, s("Cupertino")},
        {"Location3search", Kind::String, s("Sydney")},
        {"Location1InUse", Kind::Bool, yes},
        {"Location2InUse", Kind::Bool, yes},
        {"Location3InUse", Kind::Bool, yes},
        {"Location1_URL", Kind::String, s("55.8642,-4.2518")},
        {"Location2_URL", Kind::String, s("37.3230,-122.0322")},
        {"Location3_URL", Kind::String, s("-33.8688,151.2093")},
        {"Location1decoderName", Kind::String, s("Open-Meteo decoder")},
        {"Location2decoderName", Kind::String, s("Open-Meteo decoder")},
        {"Location3decoderName", Kind::String, s("Open-Meteo decoder")},
        {"Location1_URL2", Kind::String, s("EGPF")},
        {"Location2_URL2", Kind::String, s("KSJC")},
        {"Location3_URL2", Kind::String, s("YSSY")},
        {"Location1decoderName2", Kind::String, s("METAR decoder")},
        {"Location2decoderName2", Kind::String, s("METAR decoder")},
        {"Location3decoderName2", Kind::String, s("METAR decoder")},
        {"Location1_URL3", Kind::String, s("")},
        {"Location2_URL3", Kind::String, s("")},
        {"Location3_URL3", Kind::String, s("")},
        {"Location1decoderName3", Kind::String, s("")},
        {"Location2decoderName3", Kind::String, s("")},
        {"Location3decoderName3", Kind::String, s("")},
        // Units.
        {"temperatureUnitsMenu", Kind::Index, s("0")},
        {"dewpointUnitsMenu", Kind::Index, s("0")},
        {"pressureUnitsMenu", Kind::Index, s("0")},
        {"windspeedUnitsMenu", Kind::Index, s("0")},
        {"winddirectionUnitsMenu", Kind::Index, s("1")},
        {"precipitationUnitsMenu", Kind::Index, s("0")},
        {"lockTempDew", Kind::Bool, none},
        // Graph appearance.
        {"Location1ColourRed", Kind::Float, s("0.0")},
        {"Location1ColourGreen", Kind::Float, s("0.0")},
        {"Location1ColourBlue", Kind::Float, s("1.000000")},
        {"Location2ColourRed", Kind::Float, s("0.209195")},
        {"Location2ColourGreen", Kind::Float, s("0.764706")},
        {"Location2ColourBlue", Kind::Float, s("0.143475")},
        {"Location3ColourRed", Kind::Float, s("1.000000")},
        {"Location3ColourGreen", Kind::Float, s("0.098005")},
        {"Location3ColourBlue", Kind::Float, s("0.133382")},
        {"backgroundColourRed", Kind::Float, s("1.0")},
        {"backgroundColourGreen", Kind::Float, s("1.0")},
        {"backgroundColourBlue", Kind::Float, s("1.0")},
        {"backgroundAlpha", Kind::Float, s("0.8")},
        {"foregroundAlpha", Kind::Float, s("0.8")},
        {"graphLineWidth", Kind::Float, s("1.7")},
        {"missingDataStyle", Kind::Index, s("0")},
        {"useGraphColorCB", Kind::Bool, no},
        {"missingDataColourRed", Kind::Float, s("1.0")},
        {"missingDataColourGreen", Kind::Float, s("0.0")},
        {"missingDataColourBlue", Kind::Float, s("0.0")},
        {"showGraph1", Kind::Bool, yes},
        {"showGraph2", Kind::Bool, yes},
        {"showGraph3", Kind::Bool, yes},
        {"filter1", Kind::Float, s("0.0")},
        {"Scale", Kind::Index, s("1")},
        // Dock icon.
        {"dockShowTemperature", Kind::Bool, yes},
        {"dockShowDewpoint", Kind::Bool, yes},
        {"dockShowWindchill", Kind::Bool, yes},
        {"dockShowPressure", Kind::Bool, yes},
        {"dockShowWindspeed", Kind::Bool, yes},
        {"dockShowWinddirection", Kind::Bool, yes},
        {"dockShowPrecipitation", Kind::Bool, yes},
        {"dockShowCurrent", Kind::Bool, yes},
        {"dockShowTime", Kind::Bool, yes},
        {"dockShowLocationMenu", Kind::Index, s("0")},
        {"dockUpdateTime", Kind::Float, s("5.0")},
        {"dockTextRed", Kind::Float, s("0.000000")},
        {"dockTextGreen", Kind::Float, s("0.000000")},
        {"dockTextBlue", Kind::Float, s("0.000000")},
        // Floating window.
        {"floaterLocation", Kind::Index, s("1")},
        // Speech.
        {"Speech", Kind::Bool, no},
        {"SpeechDeltas", Kind::Bool, no},
        {"SpeechTime", Kind::Bool, no},
        {"SpeechIfChanged", Kind::Bool, no},
        {"speechLocationMenu", Kind::Index, s("0")},
        // Alerts.
        {"iceAlertLocationMenu", Kind::Index, s("0")},
        {"iceAlertEmail", Kind::Bool, yes},
        {"iceAlertSMS", Kind::Bool, no},
        {"iceAlertLaunch", Kind::Bool, no},
        {"iceAlertLaunchPath", Kind::String, s("")},
        {"rainAlertLocationMenu", Kind::Index, s("0")},
        {"rainAlertTriggerMenu", Kind::Index, s("0")},
        {"rainAlertEmail", Kind::Bool, no},
        {"rainAlertSMS", Kind::Bool, no},
        {"rainAlertLaunch", Kind::Bool, no},
        {"rainAlertLaunchPath", Kind::String, s("")},
        {"skyAlertLocationMenu", Kind::Index, s("0")},
        {"skyAlertTriggerMenu", Kind::Index, s("0")},
        {"skyAlertTriggerTimeMenu", Kind::Index, s("2")},
        {"skyAlertEmail", Kind::Bool, no},
        {"skyAlertSMS", Kind::Bool, no},
        {"skyAlertLaunch", Kind::Bool, no},
        {"skyAlertLaunchPath", Kind::String, s("")},
        // E-mail and SMS.
        {"Email1", Kind::String, s("")},
        {"Email2", Kind::String, s("")},
        {"UserText", Kind::String,
         s("Edit this text using Nivostat's preferences to suit your needs...")},
        {"DailyTestEmail", Kind::Bool, yes},
        {"emailDataMenu", Kind::Index, s("0")},
        {"emailTemperature", Kind::Bool, yes},
        {"emailDewpoint", Kind::Bool, yes},
        {"emailPressure", Kind::Bool, yes},
        {"emailWindspeed", Kind::Bool, yes},
        {"sendAdminEmail", Kind::Bool, yes},
        {"sendRecordEmail", Kind::Bool, yes},
        {"SMSCentreNumber", Kind::String, s("")},
        {"SMSTelNumber", Kind::String, s("")},
        {"SMSLog", Kind::Bool, yes},
        // The modem's serial device; empty: the first USB serial device found.
        {"SMSModemDevice", Kind::String, s("")},
        // Web pages and upload.
        {"webPageMasterSwitch", Kind::Bool, no},
        {"webPath", Kind::String, s("")},   // registered as the data folder, below
        {"wpTitleText", Kind::String, s("Nivostat")},
        {"wpLoc1Notes", Kind::String, webNotes(1)},
        {"wpLoc2Notes", Kind::String, webNotes(2)},
        {"wpLoc3Notes", Kind::String, webNotes(3)},
        {"wpAddJournal", Kind::Index, s("0")},
        {"wpJournalLocationMenu", Kind::Index, none},
        {"enableBGCheckbox", Kind::Bool, no},
        {"bgPathText", Kind::String, s("")},
        {"FTPEnabled", Kind::Bool, no},
        {"FTPUser", Kind::String, s("Not Set")},
        {"FTPURL", Kind::String, s("Not Set")},
        {"FTPUploadRateMenu", Kind::Index, s("0")},
        {"FTPLog", Kind::Bool, yes},
        {"webCamEnabled", Kind::Bool, none},
        {"webCamLocationMenu", Kind::Index, s("0")},
        {"webCamSizeMenu", Kind::Index, s("0")},
        {"remoteWebCam", Kind::Bool, no},
        {"remoteWebCamURL", Kind::String, s("")},
        {"webDirectoryAddress", Kind::String, s("")},
        // Satellite imagery: public pictures served as plain JPEG over HTTPS.
        {"imageryOn1", Kind::Bool, one},
        {"imageryOn2", Kind::Bool, one},
        {"imageryOn3", Kind::Bool, one},
        {"imageryURL1", Kind::String,
         s("https://eumetview.eumetsat.int/static-images/latestImages/"
           "EUMETSAT_MSG_IR108Color_WesternEurope.jpg")},
        {"imageryURL2", Kind::String,
         s("https://cdn.star.nesdis.noaa.gov/GOES18/ABI/SECTOR/wus/13/600x600.jpg")},
        {"imageryURL3", Kind::String,
         s("https://www.data.jma.go.jp/mscweb/data/himawari/img/aus/aus_b13_0000.jpg")},
        {"imageryUpdateMenu1", Kind::Index, s("5")},
        {"imageryUpdateMenu2", Kind::Index, s("5")},
        {"imageryUpdateMenu3", Kind::Index, s("5")},
        {"desktopImageMenu", Kind::Index, s("0")},
        {"imageryLocation", Kind::Index, s("0")},
        {"showColourBars", Kind::Bool, one},
        // Data export and journal.
        {"exportLocationMenu", Kind::Index, s("6")},
        {"exportShowLocationCheckBox", Kind::Bool, yes},
        {"exportShowHeaderCheckBox", Kind::Bool, yes},
        {"JournalLocation", Kind::Index, s("0")},
        // Mail transport: "smtp" through SMTPServer (the password in the secret store), or
        // "sendmail"; an empty SMTPFrom sends from Email1.
        {"mailTransport", Kind::String, s("smtp")},
        {"SMTPServer", Kind::String, s("")},
        {"SMTPUser", Kind::String, s("")},
        {"SMTPFrom", Kind::String, s("")},
        {"SMTPAllowPlain", Kind::Bool, no},
        // Program behaviour.
        {"kicker", Kind::Bool, no},
        {"checkUpdates", Kind::Bool, yes},
        {"displayedUpdateVersion", Kind::Index, s("0")},
        // The update document (https; empty: no check) and the page its window opens.
        {"updateURL", Kind::String, s("")},
        {"productPageURL", Kind::String, s("")},
        {"buildNumber", Kind::Number, QVariant(0)},
        {"docsVersion", Kind::Number, QVariant(0)},
        // Window state.
        {"TempGraphWinOpen", Kind::Bool, yes},
        {"DewGraphWinOpen", Kind::Bool, yes},
        {"PressureGraphWinOpen", Kind::Bool, yes},
        {"WindspeedGraphWinOpen", Kind::Bool, yes},
        {"WinddirectionGraphWinOpen", Kind::Bool, yes},
        {"PrecipitationGraphWinOpen", Kind::Bool, yes},
        {"PrecipitationCGraphWinOpen", Kind::Bool, yes},
        {"RHGraphWinOpen", Kind::Bool, yes},
        {"WindchillGraphWinOpen", Kind::Bool, none},
        {"StatsWinOpen", Kind::Bool, yes},
        {"ImageViewerWinOpen", Kind::Bool, yes},
        {"controllerWinOpen", Kind::Bool, yes},
        {"logWinOpen", Kind::Bool, one},
        {"VControlPanel", Kind::Bool, one},
        {"floaterWinOpen", Kind::Bool, none},
        {"JournalWinOpen", Kind::Bool, no},
        {"factoryWindowPositions", Kind::Dictionary, none},
        {"windowPositions1", Kind::Dictionary, none},
        {"windowPositions2", Kind::Dictionary, none},
        {"windowPositions3", Kind::Dictionary, none},
        {"windowPositions4", Kind::Dictionary, none},
        {"windowPositions5", Kind::Dictionary, none},
    };
    return t;
}
}   // namespace

const QList<Key> &SettingsDefaults::table()
{
    static const QList<Key> keys = buildTable();
    return keys;
}

QVariantMap SettingsDefaults::registeredDefaults()
{
    QVariantMap defaults;
    for (const Key &key : table()) {
        if (key.registeredDefault.isValid())
            defaults.insert(QString::fromLatin1(key.name), key.registeredDefault);
    }
    // The pages go to $XDG_DATA_HOME/Nivostat/NivoWeb, beside the data.
    defaults.insert(QStringLiteral("webPath"), NivoPaths::dataHome());
    return defaults;
}

bool SettingsDefaults::kindOf(const QString &name, Kind *kind)
{
    static const QHash<QString, Kind> kinds = [] {
        QHash<QString, Kind> h;
        for (const Key &key : table())
            h.insert(QString::fromLatin1(key.name), key.kind);
        return h;
    }();
    const auto it = kinds.constFind(name);
    if (it == kinds.constEnd())
        return false;
    *kind = it.value();
    return true;
}
