/*
 * Builds the web pages from HTML templates and writes them, with the graph pictures, icons and
 * background, into the web folder. start() fills in the templates on the main thread, puts what
 * the writing needs into a Generation and hands that to a one-thread pool. The pool thread writes
 * the files and queues finish() back to this object, which logs errors, starts the upload and
 * begins a follow-up if one was asked for. The running pointer marks the generation in progress;
 * requests made meanwhile are merged into one follow-up.
 */
#include "NivoWebGen.h"
#include "NivoWebGenFTP.h"
#include "WebContentSource.h"
#include "WebText.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NivoBuild.h"
#include "base/NivoFormat.h"
#include "base/NivoPaths.h"
#include "base/ProgramTimer.h"
#include "base/SharedServices.h"
#include "base/TimeBaseManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/SwitchedLog.h"
#include "settings/WebFolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <array>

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
    // Stem of the picture's file name, completed by pictureName().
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
    // Place in the list that keyStrings() gives for a location.
    int index;
};
// CD$ ends in D$, so this table has to be worked through before D$ is replaced; otherwise CD$
// would turn into a C and the date.
constexpr KeyToken keyTokens[] = {{"CT$", 0}, {"CD$", 1}, {"CWC$", 8}, {"CW$", 2}, {"CX$", 3},
                                  {"CP$", 4}, {"CR$", 5}, {"CC$", 6},  {"CU$", 7}, {"CRH$", 9}};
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

// The files of one generation, and what the writer thread needs to draw the pictures.
struct NivoWebGen::Generation
{
    QString folder;
    bool upload = false;
    std::vector<std::pair<QString, QByteArray>> pages;
    std::vector<std::pair<QString, QString>> copies;   // source path, file name
    QString iconSource;
    std::unique_ptr<WebPictures> pictures;
    // Filled on the main thread along with the pages, so pages and pictures agree on the locations
    // in use.
    std::array<bool, 3> inUse{};
    SettingsStore::Snapshot settings;
    QStringList errors;   // logged on the main thread once it is written

    void writeAll();
    bool write(const QString &name, const QByteArray &data);
    // Set when the folder could not be made, so that one error is reported instead of one for each
    // file.
    bool folderMissing = false;
};

bool NivoWebGen::Generation::write(const QString &name, const QByteArray &data)
{
    if (folderMissing)
        return false;
    // mkdir() makes the last level alone and fails if the folder exists, hence the test before it;
    // the parent has to be there already.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        errors.append(NivoFormat::format(
            L("***Error*** Couldn't make directory for temporary web files. Path was: %@"),
            {folder}));
        folderMissing = true;
        return false;
    }
    const QString path = folder + u'/' + name;
    // QSaveFile writes to a temporary file and renames it at commit(), so a failed or short write
    // leaves the earlier file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        errors.append(NivoFormat::format(
            L("***Error*** Couldn't write temporary web file. File was: %@"), {path}));
        return false;
    }
    return true;
}

// Runs on the writer thread. A page or copy that fails is noted in errors and the others still go
// ahead, unless the folder is missing.
void NivoWebGen::Generation::writeAll()
{
    // The settings as they were when the generation was asked for; the store is the main
    // thread's.
    const SettingsStore::ThreadView view(settings);
    for (const auto &[name, data] : pages)
        write(name, data);
    for (const auto &[source, name] : copies) {
        QFile file(source);
        if (file.open(QIODevice::ReadOnly))
            write(name, file.readAll());
        else
            errors.append(
                NivoFormat::format(L("***Error*** Couldn't write temporary web file. File was: %@"),
                                   {folder + u'/' + name}));
    }
    if (!iconSource.isEmpty()) {
        // For browsers that take no SVG icon, and for a phone's home screen.
        QImageReader reader(iconSource);
        // Set before read(), so the SVG is drawn at 180 by 180 rather than enlarged afterwards.
        reader.setScaledSize(QSize(180, 180));
        const QImage icon = reader.read();
        QByteArray png;
        QBuffer buffer(&png);
        if (!icon.isNull() && buffer.open(QIODevice::WriteOnly) && icon.save(&buffer, "PNG"))
            write(QStringLiteral("favicon.png"), png);
    }
    if (!pictures || folderMissing)
        return;
    // Up to 3 locations, 3 spans and 9 graphs: 81 pictures at most.
    for (int location = 0; location < 3; ++location) {
        if (!inUse[size_t(location)])
            continue;
        for (const WebSpan span : {WebSpan::Day, WebSpan::Week, WebSpan::Month}) {
            for (const Graph &graph : graphs) {
                const QByteArray jpeg = pictures->draw(graph.selector, location, span);
                // An empty picture is passed over without an error, and an earlier file of that
                // name stays.
                if (!jpeg.isEmpty())
                    write(pictureName(QString::fromLatin1(graph.fileName), location, span), jpeg);
            }
        }
    }
}

NivoWebGen::NivoWebGen(QObject *parent)
    : QObject(parent), generationTimer(new ProgramTimer(2, false, this))
{
    // One thread keeps two generations from writing the same files at once.
    writer.setMaxThreadCount(1);
    connect(generationTimer, &ProgramTimer::fired, this, &NivoWebGen::onWebGenTimer);
}

NivoWebGen::~NivoWebGen()
{
    // The writer's task uses this object, so it has to end first; a finish() still queued is
    // dropped by Qt with the object.
    writer.waitForDone();
}

QString NivoWebGen::templateDir()
{
    return NivoPaths::resourceDir() + QStringLiteral("/Nivo_html/");
}

QString NivoWebGen::pictureName(const QString &graph, int location, WebSpan span)
{
    // Location 0 with temperature gives temperature1.jpg, temperature1-week.jpg and
    // temperature1-month.jpg. replaceTokens() builds the same endings for GN$, GW$ and GM$, so the
    // two change together.
    const QString stem = graph + QString::number(location + 1);
    switch (span) {
    case WebSpan::Week:
        return stem + QStringLiteral("-week.jpg");
    case WebSpan::Month:
        return stem + QStringLiteral("-month.jpg");
    case WebSpan::Day:
        break;
    }
    return stem + QStringLiteral(".jpg");
}

int NivoWebGen::refreshSeconds()
{
    const qint64 rate = settings()->integerForKey(Keys::FTPUploadRateMenu);
    // A menu value outside 0 to 7 falls back to the first entry. An entry of 3 with an update
    // every 60 seconds would give 180.
    return upload_frequency_table[rate >= 0 && rate < 8 ? rate : 0] *
           TimeBaseManager::getUpdateSeconds();
}

// Without upload the request goes ahead at once, whatever the master switch says. With it, the
// request waits for the timer and is counted in pendingGenerations.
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
    generationTimer->startAnother();
}

void NivoWebGen::onWebGenTimer()
{
    // A timer that fires after finishPendingBeforeQuit() has cleared the count finds nothing to
    // do.
    if (quitting || pendingGenerations == 0)
        return;
    --pendingGenerations;
    doWebGenAndUpload();
}

void NivoWebGen::finishPendingBeforeQuit()
{
    const bool pending = pendingGenerations > 0;
    pendingGenerations = 0;
    // Set before the wait below, so finish() starts no follow-up and the wait can end.
    quitting = true;
    if (pending)
        doWebGenAndUpload();
    waitUntilWritten();
}

void NivoWebGen::doWebGenAndUpload()
{
    if (want_upload) {
        ++upload_skip_counter;
        const qint64 rate = settings()->integerForKey(Keys::FTPUploadRateMenu);
        const int every = upload_frequency_table[rate >= 0 && rate < 8 ? rate : 0];
        // With an entry of 3, the first two requests return here and the third goes on and resets
        // the counter. The whole generation is skipped, not just its upload.
        if (every > upload_skip_counter)
            return;
        upload_skip_counter = 0;
    }
    if (running) {
        // The one being written is followed by one of the data then.
        followUp = true;
        // Once one of the merged requests wants an upload the follow-up keeps it, even if a later
        // one does not.
        followUpUploads = followUpUploads || want_upload;
        return;
    }
    start(want_upload);
}

// Makes the pages without an upload and outside the upload count. followUpUploads is left alone,
// so an upload already asked for stays.
void NivoWebGen::GenWebPages()
{
    if (running) {
        followUp = true;
        return;
    }
    start(false);
}

void NivoWebGen::start(bool upload)
{
    if (content)
        content->setStatusBarText(L("Generating web pages."));
    logWeb(L("Generating web pages."));
    if (content)
        content->setGeneratingPages(true);
    // Held by running, the writer's task and the queued call to finish(). The main thread fills it
    // before the writer starts and reads the errors after the writer is done, so it needs no lock.
    auto generation = std::make_shared<Generation>();
    generation->folder = webFolder();
    generation->upload = upload && settings()->boolForKey(Keys::FTPEnabled);
    createMainPage(*generation);
    for (int location = 0; location < 3; ++location)
        generation->inUse[size_t(location)] = locationInUse(location);
    if (content)
        generation->pictures = content->graphPictures();
    generation->settings = settings()->snapshot();

    // Set before the writer starts, because finish() ignores a generation that is not the running
    // one.
    running = generation;
    writer.start([this, generation] {
        generation->writeAll();
        QMetaObject::invokeMethod(
            this, [this, generation] { finish(generation); }, Qt::QueuedConnection);
    });
}

void NivoWebGen::finish(const std::shared_ptr<Generation> &generation)
{
    if (running != generation)
        return;
    running.reset();
    for (const QString &error : std::as_const(generation->errors))
        logError(error);
    // The writer is done with this generation by now, so the upload does not meet a page half
    // written.
    if (generation->upload)
        NivoWebGenFTP::sharedInstance()->upload();
    if (content)
        content->setGeneratingPages(false);
    logWeb(L("Finished generating web pages."));
    if (content)
        content->setStatusBarText(L("Finished generating web pages."));
    if (followUp && !quitting) {
        const bool upload = followUpUploads;
        // Cleared before start(), so a request made during the follow-up counts as a new one.
        followUp = false;
        followUpUploads = false;
        start(upload);
    }
    // Said with the follow-up (if any) already under way: isGenerating() tells.
    Q_EMIT pagesWritten();
}

void NivoWebGen::waitUntilWritten()
{
    // waitForDone() sees the writing end, but running is cleared by finish(), which sits in this
    // thread's queue. The loop goes round again when finish() has started a follow-up. Call it on
    // this object's thread, where its posted events are delivered.
    while (running) {
        writer.waitForDone();
        // The writer's last word is queued for this thread: take it now.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

// keys, journal_location and statistics are members that replaceTokens() reads, so they are filled
// before the first addPage().
void NivoWebGen::createMainPage(Generation &generation)
{
    for (int location = 0; location < 3; ++location)
        keys[location] = content ? content->keyStrings(location) : QStringList();
    // -1 stands for no journal; other values are used as a bit mask of locations.
    journal_location = settings()->integerForKey(Keys::wpAddJournal) != 0
                           ? int(settings()->integerForKey(Keys::wpJournalLocationMenu))
                           : -1;
    // Once for every page that shows them.
    statistics.clear();
    if (content) {
        statistics = content->statisticsHTML();
        // Plain text is the second choice, escaped and kept in its layout by the pre element.
        if (statistics.isEmpty()) {
            const QString text = content->statisticsText();
            if (!text.isEmpty())
                statistics =
                    QStringLiteral("<pre>") + WebText::escape(text) + QStringLiteral("</pre>");
        }
    }

    // Journal pages are made for all three locations, in use or not, but conditions pages for
    // those in use. With one location in use that makes 3 + 3 + 1 = 7 pages.
    for (int location = 0; location < 3; ++location) {
        addPage(generation, QStringLiteral("journal.html"),
                QStringLiteral("journal%1.html").arg(location + 1), location);
    }
    for (const char *page : {"index.html", "menu.html", "stats.html"})
        addPage(generation, QString::fromLatin1(page), QString::fromLatin1(page), 0);
    for (int location = 0; location < 3; ++location) {
        if (locationInUse(location))
            addPage(generation, QStringLiteral("conditions.html"),
                    QStringLiteral("conditions%1.html").arg(location + 1), location);
    }

    // The user's picture or the supplied one, both under the name background.jpg.
    generation.copies.emplace_back(
        settings()->boolForKey(Keys::enableBGCheckbox)
            ? NivoPaths::expandTilde(settings()->stringForKey(Keys::bgPathText))
            : templateDir() + QStringLiteral("background.jpg"),
        QStringLiteral("background.jpg"));
    generation.iconSource = NivoPaths::resourceDir() + QStringLiteral("/Nivo.svg");
    generation.copies.emplace_back(generation.iconSource, QStringLiteral("favicon.svg"));
}

void NivoWebGen::addPage(Generation &generation, const QString &templateName,
                         const QString &destName, int location)
{
    QFile file(templateDir() + templateName);
    // A template that cannot be read costs its own page; the rest of the generation goes on.
    if (!file.open(QIODevice::ReadOnly)) {
        logEntry(
            NivoFormat::format(L("***Error*** Couldn't write temporary web file. File was: %@"),
                               {webFolder() + u'/' + destName}));
        return;
    }
    generation.pages.emplace_back(destName, WebText::toAsciiWithReferences(replaceTokens(
                                                QString::fromUtf8(file.readAll()), location)));
}

// Replaces tokens by plain text search, one after another, so a value put in early is itself
// searched by the later steps. The order therefore matters: a token that ends in another one has
// to come before the shorter one.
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

    // -1 needs its own test, because all its bits are set and the mask would match any location.
    const bool journal = journal_location != -1 && (journal_location & int_to_bin[location]) != 0;
    put("JOURN$", journal
                      ? NivoFormat::format(
                            QStringLiteral("<p class=\"journal-link\"><a href=\"journal%i.html\" "
                                           "target=\"frame489642\"><b>%@</b></a></p>"),
                            {number, L("View Journal for L$")})
                      : QString());
    const QString entries = journal && content ? content->journalHTML(location) : QString();
    put("JOURNT$", entries.isEmpty()
                       ? QStringLiteral("<p class=\"empty\">") +
                             WebText::escape(L("No journal entries yet")) + QStringLiteral("</p>")
                       : entries);
    put("RF$", QString::number(refreshSeconds()));

    if (!statistics.isEmpty())
        put("ST$", statistics);

    const QStringList &keyStrings = keys[location];
    for (const KeyToken &key : keyTokens) {
        // A null string leaves its token in the text, while an empty one replaces it with nothing.
        // Without content the list is empty and no token is touched here.
        if (key.index < keyStrings.size() && !keyStrings[key.index].isNull())
            put(key.token, WebText::escape(keyStrings[key.index]));
    }

    // The version as the About box and the panels name it.
    put("BD$", NivoBuild::versionText());
    // VL1$ contains L1$, so the VL tokens go first; otherwise VL1$ would become a V and the name.
    for (int other = 0; other < 3; ++other) {
        const QString name = WebText::escape(locationName(other));
        put(QStringLiteral("VL%1$").arg(other + 1).toLatin1().constData(),
            locationInUse(other) ? NivoFormat::format(L("View %@"), {name}) : name);
    }
    // Comes after the webcam and journal texts, which bring in an L$ of their own.
    put("L$", WebText::escape(locationName(location)));
    for (int other = 0; other < 3; ++other) {
        put(QStringLiteral("L%1$").arg(other + 1).toLatin1().constData(),
            WebText::escape(locationName(other)));
    }
    put("GN$", NivoFormat::format(QStringLiteral("%i.jpg"), {number}));
    put("GW$", NivoFormat::format(QStringLiteral("%i-week.jpg"), {number}));
    put("GM$", NivoFormat::format(QStringLiteral("%i-month.jpg"), {number}));
    // Comes after CD$ and BD$, which both end in D$.
    put("D$", NivoFormat::formatDate(QStringLiteral("%H:%M:%S %d-%b-%y"),
                                     TimeBaseManager::sharedInstance()->getCurrentTimeAsDate()));
    put("TITLE$", WebText::escape(s->stringForKey(Keys::wpTitleText)));
    return WebText::withoutUnusedPlaces(text,
                                        {locationInUse(0), locationInUse(1), locationInUse(2)});
}
