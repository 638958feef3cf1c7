#include "NivoWebGen.h"
#include "NivoWebGenFTP.h"
#include "WebContentSource.h"
#include "WebText.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoBuild.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/SwitchedLog.h"
#include "settings/WebFolder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

void logWeb(const QString &text)
{
    logWebEntry(text);
}

bool locationInUse(int location)
{
    return settings()->boolForKey(Keys::LocationInUse.ofIndex(location));
}

QString locationName(int location)
{
    return settings()->stringForKey(Keys::Location.ofIndex(location));
}

struct Graph
{
    const char *fileName;
    DataSelector selector;
};

// The order in which the pictures are made.
constexpr Graph graphs[] = {
    {"temperature", SelectorTemperature},
    {"dewpoint", SelectorDewpoint},
    {"windchill", SelectorWindchill},
    {"rh", SelectorRH},
    {"pressure", SelectorPressure},
    {"precipitation", SelectorPrecipitation},
    {"precipitationc", SelectorCumulativePrecipitation},
    {"windspeed", SelectorWindspeed},
    {"winddirection", SelectorWinddirection},
};

// Key string index of each current-value token.
struct KeyToken
{
    const char *token;
    int index;
};
constexpr KeyToken keyTokens[] = {{"CT$", 0}, {"CD$", 1}, {"CWC$", 8}, {"CW$", 2}, {"CX$", 3},
                                  {"CP$", 4}, {"CR$", 5}, {"CC$", 6},  {"CU$", 7}};
}   // namespace

NivoWebGen *NivoWebGen::sharedInstance()
{
    return SharedInstance<NivoWebGen>::get();
}

NivoWebGen *NivoWebGen::existingInstance()
{
    return SharedInstance<NivoWebGen>::existing();
}

void NivoWebGen::resetSharedInstance()
{
    SharedInstance<NivoWebGen>::reset();
}

NivoWebGen::NivoWebGen(QObject *parent) : QObject(parent)
{
    connect(TimeBaseManager::sharedInstance(), &TimeBaseManager::webGenTick, this,
            &NivoWebGen::onWebGenTimer);
}

QString NivoWebGen::templateDir()
{
    return NivoPaths::resourceDir() + QStringLiteral("/Nivo_html/");
}

void NivoWebGen::checkForWebUpload(bool upload)
{
    want_upload = upload;
    if (!upload) {
        doWebGenAndUpload();
        return;
    }
    if (quitting || !settings()->boolForKey(Keys::webPageMasterSwitch))
        return;
    ++pendingGenerations;
    TimeBaseManager::sharedInstance()->startWebGenTimer();
}

void NivoWebGen::onWebGenTimer()
{
    if (quitting || pendingGenerations == 0)
        return;
    --pendingGenerations;
    doWebGenAndUpload();
}

void NivoWebGen::finishPendingBeforeQuit()
{
    const bool pending = pendingGenerations > 0;
    pendingGenerations = 0;
    quitting = true;
    if (pending)
        doWebGenAndUpload();
}

void NivoWebGen::doWebGenAndUpload()
{
    if (want_upload) {
        ++upload_skip_counter;
        const qint64 rate = settings()->integerForKey(Keys::FTPUploadRateMenu);
        const int every = upload_frequency_table[rate >= 0 && rate < 8 ? rate : 0];
        if (every > upload_skip_counter)
            return;
        upload_skip_counter = 0;
    }
    GenWebPages();
    if (want_upload && settings()->boolForKey(Keys::FTPEnabled))
        NivoWebGenFTP::sharedInstance()->upload();
    if (content)
        content->setGeneratingPages(false);
    logWeb(L("Finished generating web pages."));
    if (content)
        content->setStatusBarText(L("Finished generating web pages."));
}

void NivoWebGen::GenWebPages()
{
    if (content)
        content->setStatusBarText(L("Generating web pages."));
    logWeb(L("Generating web pages."));
    if (content)
        content->setGeneratingPages(true);
    createMainPage();
    createGraphics();
}

void NivoWebGen::createMainPage()
{
    for (int location = 0; location < 3; ++location)
        keys[location] = content ? content->keyStrings(location) : QStringList();
    journal_location = settings()->integerForKey(Keys::wpAddJournal) != 0
                           ? int(settings()->integerForKey(Keys::wpJournalLocationMenu))
                           : -1;

    for (int location = 0; location < 3; ++location) {
        copyToTemp(QStringLiteral("journal.html"),
                   QStringLiteral("journal%1.html").arg(location + 1), true, location);
    }
    for (const char *page : {"index.html", "menu.html", "stats.html"})
        copyToTemp(QString::fromLatin1(page), QString::fromLatin1(page), true, 0);
    for (int location = 0; location < 3; ++location) {
        if (locationInUse(location))
            copyToTemp(QStringLiteral("conditions.html"),
                       QStringLiteral("conditions%1.html").arg(location + 1), true, location);
    }

    if (settings()->boolForKey(Keys::enableBGCheckbox))
        copyCustomBGToTempBinary(QStringLiteral("background.jpg"));
    else
        copyToTempBinary(QStringLiteral("background.jpg"));
}

void NivoWebGen::createGraphics()
{
    if (!content)
        return;
    for (int location = 0; location < 3; ++location) {
        if (!locationInUse(location))
            continue;
        for (const Graph &graph : graphs) {
            const QByteArray jpeg = content->graphJPEG(graph.selector, location);
            if (!jpeg.isEmpty())
                saveFile(jpeg, QString::fromLatin1(graph.fileName) + QString::number(location + 1) +
                                   QStringLiteral(".jpg"));
        }
    }
}

QString NivoWebGen::replaceTokens(QString text, int location) const
{
    const int number = location + 1;
    const auto put = [&text](const char *token, const QString &value) {
        text.replace(QLatin1String(token), value);
    };
    SettingsStore *s = settings();

    put("NOTE$", s->stringForKey(Keys::wpLocNotes.ofNumber(number)));

    QString webCam;
    if (s->boolForKey(Keys::webCamEnabled) &&
        s->integerForKey(Keys::webCamLocationMenu) == location) {
        const QString source = s->boolForKey(Keys::remoteWebCam)
                                   ? s->stringForKey(Keys::remoteWebCamURL)
                                   : QStringLiteral("webcam.jpg");
        webCam = NivoFormat::format(
            QStringLiteral("<figure class=\"webcam\"><h4>%@</h4><img src=\"%@\" alt=\"%@\">"
                           "</figure>"),
            {L("Current View of L$"), WebText::escape(source), L("Current View of L$")});
    }
    put("WCAM$", webCam);

    const bool journal = journal_location != -1 && (journal_location & int_to_bin[location]) != 0;
    put("JOURN$", journal
                      ? NivoFormat::format(
                            QStringLiteral("<p class=\"journal-link\"><a href=\"journal%i.html\" "
                                           "target=\"frame489642\"><b>%@</b></a></p>"),
                            {number, L("View Journal for L$")})
                      : QString());
    put("JOURNT$", journal && content ? content->journalHTML(location) : QString());

    const QString stats = content ? content->statisticsText() : QString();
    if (!stats.isEmpty())
        put("ST$", WebText::escape(stats));

    const QStringList &keyStrings = keys[location];
    for (const KeyToken &key : keyTokens) {
        if (key.index < keyStrings.size() && !keyStrings[key.index].isNull())
            put(key.token, WebText::escape(keyStrings[key.index]));
    }

    put("BD$", NivoFormat::format(QStringLiteral("Build %i, Version %-2.2f"),
                                  {NivoBuild::number(), 1.87}));
    for (int other = 0; other < 3; ++other) {
        const QString name = WebText::escape(locationName(other));
        put(QStringLiteral("VL%1$").arg(other + 1).toLatin1().constData(),
            locationInUse(other) ? NivoFormat::format(L("View %@"), {name}) : name);
    }
    put("L$", WebText::escape(locationName(location)));
    for (int other = 0; other < 3; ++other) {
        put(QStringLiteral("L%1$").arg(other + 1).toLatin1().constData(),
            WebText::escape(locationName(other)));
    }
    put("GN$", NivoFormat::format(QStringLiteral("%i.jpg"), {number}));
    put("D$", NivoFormat::formatDate(QStringLiteral("%H:%M:%S %d-%b-%y"),
                                     TimeBaseManager::sharedInstance()->getCurrentTimeAsDate()));
    put("TITLE$", WebText::escape(s->stringForKey(Keys::wpTitleText)));
    return text;
}

void NivoWebGen::copyToTemp(const QString &templateName, const QString &destName, bool replace,
                            int location)
{
    QFile file(templateDir() + templateName);
    if (!file.open(QIODevice::ReadOnly)) {
        logEntry(
            NivoFormat::format(L("***Error*** Couldn't write temporary web file. File was: %@"),
                               {webFolder() + u'/' + destName}));
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (replace)
        text = replaceTokens(std::move(text), location);
    saveFile(WebText::toAsciiWithReferences(text), destName);
}

void NivoWebGen::copyToTempBinary(const QString &name)
{
    copyFileToTemp(templateDir() + name, name);
}

void NivoWebGen::copyCustomBGToTempBinary(const QString &name)
{
    copyFileToTemp(NivoPaths::expandTilde(settings()->stringForKey(Keys::bgPathText)), name);
}

void NivoWebGen::copyFileToTemp(const QString &source, const QString &name)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        logEntry(
            NivoFormat::format(L("***Error*** Couldn't write temporary web file. File was: %@"),
                               {webFolder() + u'/' + name}));
        return;
    }
    saveFile(file.readAll(), name);
}

bool NivoWebGen::saveFile(const QByteArray &data, const QString &name)
{
    const QString folder = webFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        logError(NivoFormat::format(
            L("***Error*** Couldn't make directory for temporary web files. Path was: %@"),
            {folder}));
        return false;
    }
    const QString path = folder + u'/' + name;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        logError(NivoFormat::format(
            L("***Error*** Couldn't write temporary web file. File was: %@"), {path}));
        return false;
    }
    return true;
}
