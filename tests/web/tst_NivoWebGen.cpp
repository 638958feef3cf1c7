/*
 * Tests the web page generator from settings to finished files: a test fills the settings, a fake
 * source supplies texts and pictures, and the files in the web folder are read back and searched.
 * init() gives every run a new profile and puts the shared FakeContent back to known values.
 * Pictures are drawn on another thread, so a test calls waitUntilWritten(), mostly through
 * generate(), before it reads the results. Where a test must look in between, the semaphore in
 * FakeContent holds the drawing back.
 */
#include "ManualClock.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "base/NivoPaths.h"
#include "settings/SettingsStore.h"
#include "settings/WebFolder.h"
#include "web/NivoWebGen.h"
#include "web/WebContentSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThread>

namespace {
class FakeContent;

// Returns a short text instead of a JPEG, made of the arguments, so that a test can tell which
// picture went into which file.
class FakePictures final : public WebPictures
{
public:
    explicit FakePictures(FakeContent *owner);
    QByteArray draw(DataSelector selector, int location, WebSpan span) override;

private:
    // Not owned. The source must live until the last picture has been drawn.
    FakeContent *content;
};

// Key strings, graphs, statistics and journals as a running program would give them.
class FakeContent final : public WebContentSource
{
public:
    // Values that start with n differ from place to place: location 0 gives 14.5 degrees and
    // location 1 gives 24.5. A page filled with another place's values therefore fails its test.
    QStringList keyStrings(int location) override
    {
        const QString n = QString::number(location + 1);
        return {n + QStringLiteral("4.5\u00b0C (0.3)"),
                n + QStringLiteral("1.5\u00b0C (-0.1)"),
                n + QStringLiteral("9.0 km/h (1.0)"),
                QStringLiteral("315 Degrees"),
                n + QStringLiteral("1012.5 mBar (0.0)"),
                QStringLiteral("0.0 mm/h (0.0)"),
                conditions[location],
                QStringLiteral("12:00:00  01-Mar-26"),
                n + QStringLiteral("2.0\u00b0C (0.1)"),
                QStringLiteral("81.0% (0.0)")};
    }
    std::unique_ptr<WebPictures> graphPictures() override
    {
        // One set is taken for each generation, so this also counts the generations.
        ++pictureSets;
        return std::make_unique<FakePictures>(this);
    }
    QString statisticsText() override { return stats; }
    QString statisticsHTML() override { return statsHtml; }
    QString journalHTML(int location) override
    {
        // L$ is a token inside the journal text. It has to be replaced after the journal has been
        // put into the page, which journalOnlyOnTheChosenPlaces() checks.
        return QStringLiteral("<BR><B>entry of L$</B><BR>journal %1").arg(location + 1);
    }
    void setStatusBarText(const QString &text) override { status = text; }
    // Counts only the starts; the call with false adds nothing.
    void setGeneratingPages(bool generating) override { generatingCalls += generating ? 1 : 0; }

    QString conditions[3] = {QStringLiteral("Partly Cloudy"), QStringLiteral("Rain"),
                             QStringLiteral("Fog")};
    QString stats = QStringLiteral("Maximum temperature 4.5\u00b0C <today>");
    // While this is empty the statistics page shows stats as plain text.
    QString statsHtml;
    QString status;
    int generatingCalls = 0;
    int pictureSets = 0;
    // What the pictures saw, on the thread that drew them.
    QMutex mutex;
    int drawn = 0;
    bool drawnOnMainThread = false;
    QStringList placeNamesSeen;
    // While held, drawing waits: the main thread's part is over by then.
    std::shared_ptr<QSemaphore> hold;
};

FakePictures::FakePictures(FakeContent *owner) : content(owner) {}

QByteArray FakePictures::draw(DataSelector selector, int location, WebSpan span)
{
    if (content->hold) {
        // The permit is given back at once, so a single release() by the test lets all the
        // pictures through, one after the other.
        content->hold->acquire();
        content->hold->release();
    }
    {
        // The tests read these fields without the lock, but only while hold stops the drawing or
        // after waitUntilWritten().
        const QMutexLocker locker(&content->mutex);
        ++content->drawn;
        // Once set, the flag stays set, so one picture drawn on the main thread is enough to fail
        // the test.
        content->drawnOnMainThread |= QThread::currentThread() == qApp->thread();
        // Records the name as the drawing thread sees it, which may differ from what the main
        // thread has stored since.
        content->placeNamesSeen.append(
            SettingsStore::sharedInstance()->stringForKey(QStringLiteral("Location1")));
    }
    // Indexed by the span, whose values must be 0 to 2 in this order. Selector 9 for location 0
    // over a week gives "JPEG 9 0 week".
    static const char *const spans[] = {"", " week", " month"};
    return QByteArray("JPEG ") + QByteArray::number(selector) + ' ' + QByteArray::number(location) +
           spans[int(span)];
}

// With false the pages are made at once, whatever the master switch and the upload rate say. The
// files are complete on return.
void generate()
{
    NivoWebGen *web = NivoWebGen::sharedInstance();
    web->checkForWebUpload(false);
    web->waitUntilWritten();
}

QString readPage(const QString &name)
{
    // A file that cannot be opened reads as an empty page; pageExists() tells the two apart.
    // Latin-1 turns each byte into one character, so the picture texts can be read this way too.
    QFile file(webFolder() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

bool pageExists(const QString &name)
{
    return QFile::exists(webFolder() + u'/' + name);
}

// Names all three places, also those out of use, so that a test can show that an unused name
// appears nowhere. Numbers start at 1 here, while the content source counts locations from 0. The
// ampersand in the second name needs escaping on every page.
void useLocations(const QList<int> &inUse)
{
    SettingsStore *s = SettingsStore::sharedInstance();
    const char *names[] = {"Glasgow", "Hull & Goole", "Sydney"};
    for (int n = 1; n <= 3; ++n) {
        s->setObject(QString::fromLatin1(names[n - 1]), QStringLiteral("Location%1").arg(n));
        s->setBool(inUse.contains(n), QStringLiteral("Location%1InUse").arg(n));
    }
}

// Finds tokens that were not replaced, such as L2$ or CWC$. The closing dollar sign is what makes
// a token; without it, ordinary capitals would match.
const QRegularExpression leftoverToken(QStringLiteral(
    "(NOTE|WCAM|JOURNT?|ST|CWC|CT|CD|CW|CX|CP|CR|CRH|CC|CU|BD|VL[123]|L[123]?|GN|TITLE|D)\\$"));
}   // namespace

// Qt Test calls each test slot once, or once for every row of its _data slot, with init() before
// and cleanup() after each call.
class tst_NivoWebGen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void siteForThePlacesInUse_data();
    void siteForThePlacesInUse();
    void outsideTextIsEscaped_data();
    void outsideTextIsEscaped();
    void everyEscapedFieldIsEscaped_data();
    void everyEscapedFieldIsEscaped();
    void charactersOutsideAsciiBecomeReferences();
    void uploadRateCountsCycles();
    void masterSwitchOffMakesNothingButThePreview();
    void journalOnlyOnTheChosenPlaces_data();
    void journalOnlyOnTheChosenPlaces();
    void remoteWebCamOnItsPlaceOnly();
    void notesTakeTokens();
    void outputFolder_data();
    void outputFolder();
    void missingFolderIsLogged();
    void mainThreadGoesOnWhilePicturesAreDrawn();
    void generationAskedForWhileOneRunsFollowsIt();
    void refreshFollowsTheUploadRate_data();
    void refreshFollowsTheUploadRate();
    void statisticsAsTables();
    void journalWithoutEntriesSaysSo();

private:
    std::unique_ptr<TestProfile> profile;
    // One object serves all runs. A field that tests change or count needs a line in init(), or
    // its value leaks into the next run.
    FakeContent content;
    QStringList log;
};

void tst_NivoWebGen::init()
{
    // Five seconds past noon, so that the time of generation, 12:00:05, can be told from the
    // 12:00:00 in the key strings.
    profile = std::make_unique<TestProfile>(QDateTime(QDate(2026, 3, 1), QTime(12, 0, 5)));
    TestProfile::registerDefaults();
    // The generator makes the NivoWeb folder itself but no missing folder above it, as
    // missingFolderIsLogged() shows.
    QDir().mkpath(NivoPaths::dataHome());
    content.conditions[0] = QStringLiteral("Partly Cloudy");
    content.conditions[1] = QStringLiteral("Rain");
    content.conditions[2] = QStringLiteral("Fog");
    content.stats = QStringLiteral("Maximum temperature 4.5\u00b0C <today>");
    content.statsHtml.clear();
    content.status.clear();
    content.generatingCalls = 0;
    content.pictureSets = 0;
    content.drawn = 0;
    content.drawnOnMainThread = false;
    content.placeNamesSeen.clear();
    content.hold.reset();
    // Comes after the new profile, which destroys the earlier shared services and with them what
    // was set on them. The same holds for the log connection below.
    NivoWebGen::sharedInstance()->setContentSource(&content);
    log.clear();
    connect(LogManager::sharedInstance(), &LogManager::entryAppended, this,
            [this](const QString &, const QString &text) { log.append(text); });
}

void tst_NivoWebGen::cleanup()
{
    // The profile's destructor ends the shared services while content is still there.
    profile.reset();
}

void tst_NivoWebGen::siteForThePlacesInUse_data()
{
    QTest::addColumn<QList<int>>("inUse");
    QTest::newRow("one place") << QList<int>{1};
    QTest::newRow("two places") << QList<int>{1, 2};
    QTest::newRow("three places") << QList<int>{1, 2, 3};
    // The gap shows that files are numbered by place and not by the count of places in use.
    QTest::newRow("first and third") << QList<int>{1, 3};
}

void tst_NivoWebGen::siteForThePlacesInUse()
{
    QFETCH(QList<int>, inUse);
    useLocations(inUse);
    SettingsStore::sharedInstance()->setObject(QStringLiteral("My Weather"),
                                               QStringLiteral("wpTitleText"));
    generate();

    // These files are written whichever places are in use, the three journal pages included.
    for (const char *page : {"index.html", "menu.html", "stats.html", "journal1.html",
                             "journal2.html", "journal3.html", "background.jpg"})
        QVERIFY2(pageExists(QString::fromLatin1(page)), page);
    // Nine graphs over three spans make 27 pictures for each place in use.
    const char *graphs[] = {"temperature",  "dewpoint",      "windchill",      "rh",
                            "pressure",     "precipitation", "precipitationc", "windspeed",
                            "winddirection"};
    // The names as they must stand in HTML, with the ampersand escaped.
    const char *names[] = {"Glasgow", "Hull &amp; Goole", "Sydney"};
    for (int n = 1; n <= 3; ++n) {
        const QString conditions = QStringLiteral("conditions%1.html").arg(n);
        QCOMPARE(pageExists(conditions), inUse.contains(n));
        for (const char *graph : graphs) {
            for (const char *span : {"", "-week", "-month"}) {
                const QString name = QString::fromLatin1(graph) + QString::number(n) +
                                     QString::fromLatin1(span) + QStringLiteral(".jpg");
                QCOMPARE(pageExists(name), inUse.contains(n));
            }
        }
        if (!inUse.contains(n))
            continue;
        const QString page = readPage(conditions);
        QVERIFY2(!leftoverToken.match(page).hasMatch(), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("Current weather in ") +
                              QString::fromLatin1(names[n - 1])));
        // The opening of a cell with the place's own number: for place 3 the temperature cell
        // begins with <td>34.5.
        const QString td = QStringLiteral("<td>") + QString::number(n);
        QVERIFY(page.contains(td + QStringLiteral("4.5&#176;C (0.3)</td>")));   // temperature
        QVERIFY(page.contains(td + QStringLiteral("2.0&#176;C (0.1)</td>")));   // wind chill
        QVERIFY(page.contains(td + QStringLiteral("1012.5 mBar (0.0)</td>")));
        QVERIFY(page.contains(QStringLiteral("src=\"temperature%1.jpg\"").arg(n)));
        QVERIFY(page.contains(QStringLiteral("src=\"rh%1-week.jpg\"").arg(n)));
        QVERIFY(page.contains(QStringLiteral("src=\"precipitationc%1-month.jpg\"").arg(n)));
        // Reloaded when the next upload is due: every cycle of 15 minutes by default.
        QVERIFY(page.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"900\">")));
        QVERIFY(page.contains(QStringLiteral("href=\"favicon.svg\"")));
        QVERIFY(page.contains(QStringLiteral("12:00:05 01-Mar-26")));
        QVERIFY(page.contains(QStringLiteral("<td>81.0% (0.0)</td>")));   // relative humidity
        QVERIFY(page.contains(QStringLiteral("Nivostat 1.0.8989")));
        QVERIFY(page.contains(QStringLiteral("<title>%1 - My Weather</title>")
                                  .arg(QString::fromLatin1(names[n - 1]))));
    }
    // The index and the menu lead to written pages only: a place out of use is not offered.
    static const QRegularExpression linked(QStringLiteral("(?:href|src)=\"([^\":/]+\\.html)\""));
    for (const char *page : {"index.html", "menu.html"}) {
        // The pattern leaves out addresses with a colon or slash, so only pages of this folder are
        // followed.
        const QString text = readPage(QString::fromLatin1(page));
        for (const QRegularExpressionMatch &link : linked.globalMatch(text))
            QVERIFY2(pageExists(link.captured(1)), qPrintable(page + (u' ' + link.captured(1))));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(text.contains(QString::fromLatin1(names[n - 1])), inUse.contains(n));
    }
    // The first number is the selector and the second the location from 0, so the file of place 1
    // must show location 0.
    QCOMPARE(readPage(QStringLiteral("temperature1.jpg")), QStringLiteral("JPEG 1 0"));
    QCOMPARE(readPage(QStringLiteral("rh1.jpg")), QStringLiteral("JPEG 9 0"));
    QCOMPARE(readPage(QStringLiteral("rh1-week.jpg")), QStringLiteral("JPEG 9 0 week"));
    QCOMPARE(readPage(QStringLiteral("pressure1-month.jpg")), QStringLiteral("JPEG 4 0 month"));
    // Every picture drawn once, from one set taken for the generation, off the main thread.
    QCOMPARE(content.pictureSets, 1);
    // Three places make 81 pictures. A higher count would mean that some were drawn twice.
    QCOMPARE(content.drawn, 27 * int(inUse.size()));
    QVERIFY(!content.drawnOnMainThread);
    // The program's icon, as it is and as a picture for browsers and phones that take no SVG.
    QFile svg(NivoPaths::resourceDir() + QStringLiteral("/Nivo.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    // Latin-1 there and back leaves the bytes unchanged, so this compares the files exactly.
    QCOMPARE(readPage(QStringLiteral("favicon.svg")).toLatin1(), svg.readAll());
    QImage icon;
    QVERIFY(icon.load(webFolder() + QStringLiteral("/favicon.png"), "PNG"));
    QCOMPARE(icon.size(), QSize(180, 180));

    // The menu offers the places in use, and no other.
    const QString menu = readPage(QStringLiteral("menu.html"));
    QVERIFY2(!leftoverToken.match(menu).hasMatch(), qPrintable(menu));
    for (int n = 1; n <= 3; ++n) {
        const QString label = QStringLiteral("View ") + QString::fromLatin1(names[n - 1]);
        // The bracket in front and the closing tag behind make sure that the label is the whole
        // text of a link.
        QCOMPARE(menu.contains(u'>' + label + QStringLiteral("</a>")), inUse.contains(n));
    }
    const QString index = readPage(QStringLiteral("index.html"));
    // The journal links name this frame as their target, so both must use the same name.
    QVERIFY(index.contains(QStringLiteral("<iframe name=\"frame489642\"")));
    QVERIFY(!leftoverToken.match(index).hasMatch());
    const QString stats = readPage(QStringLiteral("stats.html"));
    QVERIFY(stats.contains(QStringLiteral("Maximum temperature 4.5&#176;C &lt;today&gt;")));
    QCOMPARE(content.status, QStringLiteral("Finished generating web pages."));
}

void tst_NivoWebGen::outsideTextIsEscaped_data()
{
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("expected");
    QTest::newRow("script in conditions")
        << QStringLiteral("<script>alert(1)</script>") << QStringLiteral("Glasgow")
        << QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");
    QTest::newRow("quote and ampersand")
        << QStringLiteral("Rain & \"sleet\"") << QStringLiteral("Glasgow")
        << QStringLiteral("Rain &amp; &quot;sleet&quot;");
    // Here the place name carries the markup, and the heading of the page is where it must come
    // out escaped.
    QTest::newRow("markup in the place name")
        << QStringLiteral("Fog") << QStringLiteral("<img src=x onerror=alert(1)>")
        << QStringLiteral("Current weather in &lt;img src=x onerror=alert(1)&gt;");
}

void tst_NivoWebGen::outsideTextIsEscaped()
{
    QFETCH(QString, conditions);
    QFETCH(QString, place);
    QFETCH(QString, expected);
    useLocations({1});
    // Follows useLocations(), which would otherwise put the name Glasgow back.
    SettingsStore::sharedInstance()->setObject(place, QStringLiteral("Location1"));
    content.conditions[0] = conditions;
    generate();
    const QString page = readPage(QStringLiteral("conditions1.html"));
    QVERIFY2(page.contains(expected), qPrintable(page));
    // Finding the escaped text does not rule out a raw copy elsewhere on the page, so the raw
    // forms are looked for as well.
    QVERIFY(!page.contains(QStringLiteral("<script")));
    QVERIFY(!page.contains(QStringLiteral("<img src=x")));
    QVERIFY(!readPage(QStringLiteral("menu.html")).contains(QStringLiteral("<img src=x")));
}

// One row per field the pages take from outside and escape; "setting" empty: the statistics.
void tst_NivoWebGen::everyEscapedFieldIsEscaped_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("raw");
    const QString markup = QStringLiteral("<b onclick=x>Mine & yours</b>");
    const QString escaped = QStringLiteral("&lt;b onclick=x&gt;Mine &amp; yours&lt;/b&gt;");
    // One row for each page, since each page could miss the escaping by itself.
    for (const char *page : {"index.html", "menu.html", "conditions1.html", "stats.html"})
        QTest::addRow("page title in %s", page)
            << QStringLiteral("wpTitleText") << markup << QString::fromLatin1(page) << escaped
            << QStringLiteral("<b onclick");
    QTest::newRow("second place in the menu")
        << QStringLiteral("Location2") << markup << QStringLiteral("menu.html") << escaped
        << QStringLiteral("<b onclick");
    // The quote is what counts here: left raw, it would close the src attribute and start an
    // onerror handler.
    QTest::newRow("remote web cam address")
        << QStringLiteral("remoteWebCamURL") << QStringLiteral("cam.jpg\" onerror=\"alert(1)")
        << QStringLiteral("conditions1.html")
        << QStringLiteral("cam.jpg&quot; onerror=&quot;alert(1)") << QStringLiteral("\" onerror");
    QTest::newRow("statistics") << QString() << markup << QStringLiteral("stats.html") << escaped
                                << QStringLiteral("<b onclick");
}

void tst_NivoWebGen::everyEscapedFieldIsEscaped()
{
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, page);
    QFETCH(QString, expected);
    QFETCH(QString, raw);
    // Place 2 must be in use too, or its name would not be in the menu.
    useLocations({1, 2});
    SettingsStore *s = SettingsStore::sharedInstance();
    if (setting.isEmpty()) {
        content.stats = value;
    } else {
        s->setObject(value, setting);
        // The address gets into the page only with the camera switched on, set to remote and
        // assigned to a place. Menu entry 0 is place 1, whose page the row reads.
        if (setting == QLatin1String("remoteWebCamURL")) {
            s->setBool(true, QStringLiteral("webCamEnabled"));
            s->setInteger(0, QStringLiteral("webCamLocationMenu"));
            s->setBool(true, QStringLiteral("remoteWebCam"));
        }
    }
    generate();
    const QString text = readPage(page);
    QVERIFY2(text.contains(expected), qPrintable(text));
    QVERIFY2(!text.contains(raw), qPrintable(text));
}

void tst_NivoWebGen::charactersOutsideAsciiBecomeReferences()
{
    useLocations({1});
    // The first character fits into Latin-1. The second takes two QChars and must still become one
    // reference, 128512, which is 0x1F600.
    SettingsStore::sharedInstance()->setObject(QStringLiteral("Z\u00fcrich \U0001F600"),
                                               QStringLiteral("Location1"));
    generate();
    QFile file(webFolder() + QStringLiteral("/conditions1.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Where char is signed, a byte from 0x80 up is negative and would pass the comparison without
    // the cast.
    for (const char c : bytes)
        QVERIFY2(uchar(c) < 0x80, "a byte outside ASCII");
    QVERIFY(bytes.contains("Z&#252;rich &#128512;"));
    QVERIFY(bytes.contains("14.5&#176;C"));
    // Conversion to Latin-1 usually puts a question mark for a character it cannot hold, so one
    // here would mean a lost character.
    QVERIFY(!bytes.contains('?'));
}

void tst_NivoWebGen::uploadRateCountsCycles()
{
    useLocations({1});
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setBool(true, QStringLiteral("webPageMasterSwitch"));
    s->setInteger(2, QStringLiteral("FTPUploadRateMenu"));   // every 8 cycles
    NivoWebGen *web = NivoWebGen::sharedInstance();
    // Sixteen cycles go through the count twice, which shows that it starts again after the
    // eighth.
    for (int cycle = 1; cycle <= 16; ++cycle) {
        web->checkForWebUpload(true);
        // Timers on the manual clock fire only when it is moved, so this must come before the
        // wait.
        profile->clock()->advance(2.0);
        web->waitUntilWritten();
        const bool due = cycle % 8 == 0;
        QCOMPARE(pageExists(QStringLiteral("index.html")), due);
        // Seven after the seventh cycle, back to 0 after the eighth.
        QCOMPARE(web->uploadSkipCounter(), cycle % 8);
        if (due) {
            // The preview makes pages at once and leaves the count alone.
            QDir(webFolder()).removeRecursively();
            web->checkForWebUpload(false);
            web->waitUntilWritten();
            QVERIFY(pageExists(QStringLiteral("index.html")));
            QCOMPARE(web->uploadSkipCounter(), 0);
            // Removes the preview's pages, or the index.html left here would look like one made in
            // cycle 9.
            QDir(webFolder()).removeRecursively();
        }
    }
}

void tst_NivoWebGen::masterSwitchOffMakesNothingButThePreview()
{
    useLocations({1});
    NivoWebGen *web = NivoWebGen::sharedInstance();
    // The switch is not touched here: the test relies on its registered default being off.
    web->checkForWebUpload(true);
    profile->clock()->advance(5.0);
    web->waitUntilWritten();
    QVERIFY(!pageExists(QStringLiteral("index.html")));
    // The same generator and settings; only the argument differs, and now the pages appear.
    web->checkForWebUpload(false);
    web->waitUntilWritten();
    QVERIFY(pageExists(QStringLiteral("index.html")));
}

void tst_NivoWebGen::journalOnlyOnTheChosenPlaces_data()
{
    QTest::addColumn<int>("locations");   // bit 0 = place 1
    QTest::addColumn<QList<int>>("withJournal");
    QTest::newRow("place 2") << 2 << QList<int>{2};
    // 5 is binary 101, so bits 0 and 2 choose places 1 and 3. In the row above, 2 is bit 1 alone
    // and means place 2, not two places.
    QTest::newRow("places 1 and 3") << 5 << QList<int>{1, 3};
    QTest::newRow("none") << 0 << QList<int>{};
}

void tst_NivoWebGen::journalOnlyOnTheChosenPlaces()
{
    QFETCH(int, locations);
    QFETCH(QList<int>, withJournal);
    useLocations({1, 2, 3});
    SettingsStore *s = SettingsStore::sharedInstance();
    // Switched on in every row, so that the place bits alone decide. With no bit set, no place
    // gets a journal.
    s->setInteger(1, QStringLiteral("wpAddJournal"));
    s->setInteger(locations, QStringLiteral("wpJournalLocationMenu"));
    generate();
    const char *names[] = {"Glasgow", "Hull &amp; Goole", "Sydney"};
    for (int n = 1; n <= 3; ++n) {
        const bool journal = withJournal.contains(n);
        const QString link =
            QStringLiteral("<a href=\"journal%1.html\" target=\"frame489642\"><b>View Journal "
                           "for %2</b></a>")
                .arg(n)
                .arg(QString::fromLatin1(names[n - 1]));
        // The link must be there for chosen places and absent for the others, so both cases are
        // compared.
        QCOMPARE(readPage(QStringLiteral("conditions%1.html").arg(n)).contains(link), journal);
        // The journal page is written for every place; what differs is whether it holds the
        // entries.
        const QString page = readPage(QStringLiteral("journal%1.html").arg(n));
        QCOMPARE(page.contains(QStringLiteral("journal %1").arg(n)), journal);
        if (journal)   // the journal's own text takes the tokens after it
            QVERIFY(page.contains(QStringLiteral("entry of ") + QString::fromLatin1(names[n - 1])));
    }
}

void tst_NivoWebGen::remoteWebCamOnItsPlaceOnly()
{
    useLocations({1, 2, 3});
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setBool(true, QStringLiteral("webCamEnabled"));
    // Menu entries count from 0, so 1 is place 2. This is a position, unlike the bits that choose
    // the journal places.
    s->setInteger(1, QStringLiteral("webCamLocationMenu"));
    s->setBool(true, QStringLiteral("remoteWebCam"));
    // The ampersand in the address must be escaped within the src attribute, as the expected text
    // shows.
    s->setObject(QStringLiteral("https://cam.example/now.jpg?a=1&b=2"),
                 QStringLiteral("remoteWebCamURL"));
    generate();
    const QString second = readPage(QStringLiteral("conditions2.html"));
    QVERIFY2(
        second.contains(QStringLiteral("<h4>Current View of Hull &amp; Goole</h4>"
                                       "<img src=\"https://cam.example/now.jpg?a=1&amp;b=2\"")),
        qPrintable(second));
    QVERIFY(!readPage(QStringLiteral("conditions1.html")).contains(QStringLiteral("Current View")));
    QVERIFY(!readPage(QStringLiteral("conditions3.html")).contains(QStringLiteral("Current View")));

    // With the remote camera off, the same place shows the local file name instead. The second
    // generation overwrites the first one's page.
    s->setBool(false, QStringLiteral("remoteWebCam"));
    generate();
    QVERIFY(readPage(QStringLiteral("conditions2.html"))
                .contains(QStringLiteral("src=\"webcam.jpg\"")));
}

void tst_NivoWebGen::notesTakeTokens()
{
    useLocations({1});
    // Notes keep their own markup, unlike the names and titles above, and their tokens are filled
    // in as in the page itself.
    SettingsStore::sharedInstance()->setObject(QStringLiteral("<p>Made at D$ in L$</p>"),
                                               QStringLiteral("wpLoc1Notes"));
    generate();
    QVERIFY(readPage(QStringLiteral("conditions1.html"))
                .contains(QStringLiteral("<p>Made at 12:00:05 01-Mar-26 in Glasgow</p>")));
}

void tst_NivoWebGen::outputFolder_data()
{
    QTest::addColumn<QString>("webPath");
    QTest::addColumn<QString>("expected");
    // Qt Test builds the rows before init() makes the profile they run in, so this path belongs to
    // an earlier data folder. The test works it out anew when webPath is empty.
    QTest::newRow("registered default")
        << QString() << NivoPaths::dataHome() + QStringLiteral("/NivoWeb");
    QTest::newRow("home") << QStringLiteral("~/pages")
                          << QDir::homePath() + QStringLiteral("/pages/NivoWeb");
    QTest::newRow("bare tilde") << QStringLiteral("~")
                                << QDir::homePath() + QStringLiteral("/NivoWeb");
    // Only a tilde at the start stands for the home folder.
    QTest::newRow("tilde inside stays")
        << QStringLiteral("/srv/~www") << QStringLiteral("/srv/~www/NivoWeb");
}

// Only the path is worked out here and no page is made, so the folders in the rows need not exist.
void tst_NivoWebGen::outputFolder()
{
    QFETCH(QString, webPath);
    QFETCH(QString, expected);
    if (!webPath.isEmpty())
        SettingsStore::sharedInstance()->setObject(webPath, QStringLiteral("webPath"));
    // The registered default names this profile's data folder.
    if (webPath.isEmpty())
        QCOMPARE(webFolder(), NivoPaths::dataHome() + QStringLiteral("/NivoWeb"));
    else
        QCOMPARE(webFolder(), expected);
}

void tst_NivoWebGen::missingFolderIsLogged()
{
    useLocations({1});
    // Neither folder of this path exists, so NivoWeb has no parent to be made in.
    const QString missing = profile->filePath(QStringLiteral("no/such"));
    SettingsStore::sharedInstance()->setObject(missing, QStringLiteral("webPath"));
    generate();
    // Compares with whole log entries, so the message must match to the letter, path included.
    QVERIFY(log.contains(QStringLiteral("***Error*** Couldn't make directory for temporary web "
                                        "files. Path was: ") +
                         missing + QStringLiteral("/NivoWeb")));
    // The failed attempt must not leave the missing parent folders behind.
    QVERIFY(!QFileInfo::exists(missing));
}

void tst_NivoWebGen::mainThreadGoesOnWhilePicturesAreDrawn()
{
    useLocations({1, 3});
    // Without a permit the first draw() waits until the release() further down.
    content.hold = std::make_shared<QSemaphore>(0);
    NivoWebGen *web = NivoWebGen::sharedInstance();
    // Would never return if the pictures were drawn within this call, as nothing has released them
    // yet.
    web->checkForWebUpload(false);
    // Back here with the pictures still to draw; what changes now is not theirs.
    QVERIFY(web->isGenerating());
    QCOMPARE(content.drawn, 0);
    // Changed while the drawing waits. Any picture that read the live settings would report this
    // name.
    SettingsStore::sharedInstance()->setObject(QStringLiteral("Elsewhere"),
                                               QStringLiteral("Location1"));
    content.hold->release();
    web->waitUntilWritten();
    QVERIFY(!web->isGenerating());
    // 27 pictures for each of the two places.
    QCOMPARE(content.drawn, 54);
    // All of them saw the name that was stored when the generation was asked for.
    QCOMPARE(content.placeNamesSeen, QStringList(54, QStringLiteral("Glasgow")));
    QVERIFY(pageExists(QStringLiteral("winddirection3-month.jpg")));
    QCOMPARE(content.status, QStringLiteral("Finished generating web pages."));
}

void tst_NivoWebGen::generationAskedForWhileOneRunsFollowsIt()
{
    useLocations({1});
    content.hold = std::make_shared<QSemaphore>(0);
    NivoWebGen *web = NivoWebGen::sharedInstance();
    web->checkForWebUpload(false);
    web->checkForWebUpload(false);
    web->checkForWebUpload(false);
    // The first request has taken its set already; the other two have not taken any while it runs.
    QCOMPARE(content.pictureSets, 1);
    content.hold->release();
    web->waitUntilWritten();
    // The two asked for meanwhile are one made after it, of the data then.
    QCOMPARE(content.pictureSets, 2);
    // Two generations of 27 pictures for one place. Three separate ones would make 81. One permit
    // is enough for both, because draw() always gives it back.
    QCOMPARE(content.drawn, 54);
}

void tst_NivoWebGen::refreshFollowsTheUploadRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("seconds");
    // A cycle lasts 900 seconds, so 8 cycles make 7200 and 96 make 86400, a whole day. The rate is
    // an entry of a menu and not the number of cycles.
    QTest::newRow("every cycle") << 0 << 900;
    QTest::newRow("every 8 cycles") << 2 << 7200;
    QTest::newRow("every 96 cycles") << 6 << 86400;
}

void tst_NivoWebGen::refreshFollowsTheUploadRate()
{
    QFETCH(int, rate);
    QFETCH(int, seconds);
    useLocations({1});
    SettingsStore::sharedInstance()->setInteger(rate, QStringLiteral("FTPUploadRateMenu"));
    // Pages made by the preview carry the refresh time of the chosen rate as well.
    generate();
    const QString tag = QStringLiteral("<meta http-equiv=\"refresh\" content=\"%1\">").arg(seconds);
    for (const char *page : {"conditions1.html", "stats.html", "journal1.html"})
        QVERIFY2(readPage(QString::fromLatin1(page)).contains(tag), page);
    // The frame page keeps the place the visitor chose; the page in it reloads.
    QVERIFY(!readPage(QStringLiteral("index.html")).contains(QStringLiteral("refresh")));
}

void tst_NivoWebGen::statisticsAsTables()
{
    useLocations({1});
    content.statsHtml = QStringLiteral(
        "<h3>Glasgow</h3><table class=\"stats\"><thead><tr><th scope=\"col\"></th>"
        "<th scope=\"col\">28 days</th></tr></thead><tbody><tr><th scope=\"row\">Maximum</th>"
        "<td data-label=\"28 days\">4.5</td></tr></tbody></table>");
    generate();
    const QString stats = readPage(QStringLiteral("stats.html"));
    // The tables go into the page as the source made them, while plain statistics text is escaped.
    QVERIFY2(stats.contains(content.statsHtml), qPrintable(stats));
    // The pre element belongs to the plain text and must not appear next to the tables.
    QVERIFY(!stats.contains(QStringLiteral("<pre>")));
}

void tst_NivoWebGen::journalWithoutEntriesSaysSo()
{
    useLocations({1, 2});
    SettingsStore *s = SettingsStore::sharedInstance();
    s->setInteger(1, QStringLiteral("wpAddJournal"));
    // Bit 0 alone, so place 2 is in use but has no journal.
    s->setInteger(1, QStringLiteral("wpJournalLocationMenu"));   // place 1 only
    generate();
    QVERIFY(readPage(QStringLiteral("journal1.html")).contains(QStringLiteral("journal 1")));
    // The page of place 2 is still written, with this sentence in place of the entries.
    QVERIFY(readPage(QStringLiteral("journal2.html"))
                .contains(QStringLiteral("<p class=\"empty\">No journal entries yet</p>")));
}

// Sets up a QCoreApplication, which draw() needs to find the main thread, and lets the test run
// without a display.
QTEST_GUILESS_MAIN(tst_NivoWebGen)
#include "tst_NivoWebGen.moc"
