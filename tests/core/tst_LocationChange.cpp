/*
 * Runs LocationChange from a typed place name to its stored result, with simulated stations, a
 * recorded user interface and a scripted browser. When a lookup finds something, the rows go to
 * PickingBrowser, which answers at once through the locationLookup; the old readings are then
 * kept, deleted or left alone. The cases read the outcome back from the alerts, the settings, the
 * signals and the month files on disk. init() builds the objects afresh for each case and
 * cleanup() takes them down in reverse, since some hold plain pointers to others.
 */
#include "ManualClock.h"
#include "RecordingUiHost.h"
#include "SimulatedStationProfile.h"
#include "TestReadings.h"
#include "base/LogManager.h"
#include "core/LocationChange.h"
#include "datastore/NivoDataManager.h"
#include "settings/LocationKeys.h"
#include "sources/LocationBrowser.h"
#include "sources/locationLookup.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Index 0 is Location 1 to the user: handleLocationChange() counts places from 1, while the
// setting keys, forgetLocation() and the indicators count from 0.
QString key(const char *suffix)
{
    return locationKeyOfIndex(0, suffix);
}

// Stands in for the browser window: picks the rows it is told to as primary, second and third
// source (-1 none), or cancels when told nothing.
class PickingBrowser final : public LocationBrowser
{
public:
    explicit PickingBrowser(locationLookup *theLookup) : lookup(theLookup) {}

    void showLocations(const QList<QVariantMap> &rows, int) override
    {
        shown = rows;
        // An empty list cancels: the final false tells the lookup that nothing was chosen. That
        // differs from a list of -1 entries, which goes on below and accepts with no sources.
        if (picks.isEmpty()) {
            lookup->set_location_from_browser({}, {}, QStringLiteral("None"), {},
                                              QStringLiteral("None"), {}, QStringLiteral("None"),
                                              false);
            return;
        }
        // Roles that are skipped below keep their empty strings here, and so reach the lookup as
        // "no source".
        QString codes[3];
        QString names[3];
        QString name;
        for (int role = 0; role < 3; ++role) {
            // A list shorter than three is padded with -1, so picks = {0} means row 0 as primary
            // and no second or third source. A row number must exist in rows, because at() does
            // not check it for the caller.
            const int row = picks.value(role, -1);
            if (row < 0)
                continue;
            codes[role] = rows.at(row).value(QStringLiteral("code")).toString();
            names[role] = rows.at(row).value(QStringLiteral("decoderName")).toString();
            // The place is named after the first picked row that has a city; later roles add their
            // source but do not rename it.
            if (name.isEmpty())
                name = rows.at(row).value(QStringLiteral("city")).toString();
        }
        lookup->set_location_from_browser(name, codes[0], names[0], codes[1], names[1], codes[2],
                                          names[2], true);
    }

    // Not owned. The lookup has to outlive this browser, which the order in cleanup() ensures.
    locationLookup *lookup;
    QList<int> picks;
    QList<QVariantMap> shown;
};

// Fixed to month 3 of 2026, in step with the date 2026-03-01 that differentPlaceAsks() expects in
// the kept folder's name. A profile clock set to another month would need another path here.
QString monthFile(const QString &folder)
{
    return folder + QStringLiteral("/2026/3_Nivo_Data.xml");
}
}   // namespace

class tst_LocationChange final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void lookupFailureShowsTheLocationError_data();
    void lookupFailureShowsTheLocationError();
    void samePlaceAsksNothing();
    void differentPlaceAsks_data();
    void differentPlaceAsks();
    void cancelledBrowserChangesNothingButTheSearchText();
    void forgetAsksWithCancelFirst();
    void progressBarsFollowTheDecoders();
    void sourcePage_data();
    void sourcePage();

private:
    // Place 1 as the defaults have it, with two readings recorded.
    void recordOldReadings();

    std::unique_ptr<SimulatedStationProfile> profile;
    std::unique_ptr<NivoDataManager> manager;
    std::unique_ptr<locationLookup> lookup;
    std::unique_ptr<PickingBrowser> browser;
    std::unique_ptr<LocationChange> change;
    RecordingUiHost sheets;
};

void tst_LocationChange::init()
{
    // The profile comes first because the objects below work on its settings, data folder and
    // clock.
    profile = std::make_unique<SimulatedStationProfile>();
    manager = std::make_unique<NivoDataManager>(0);
    manager->init();
    lookup = std::make_unique<locationLookup>();
    browser = std::make_unique<PickingBrowser>(lookup.get());
    // The callback looks the manager up at each call and knows index 0 alone; any other place,
    // such as place 2 in the progress bar case, gets a null manager.
    change = std::make_unique<LocationChange>(
        lookup.get(), [this](int index) { return index == 0 ? manager.get() : nullptr; });
    // Qt Test runs all cases on one object, so alerts and answers recorded by the previous case
    // would still be here without this.
    sheets = RecordingUiHost();
}

void tst_LocationChange::cleanup()
{
    // Users go before what they use: the change and the browser hold the raw lookup pointer, the
    // change's callback reads the manager, and the profile under all of them goes last.
    change.reset();
    browser.reset();
    lookup.reset();
    manager.reset();
    profile.reset();
}

void tst_LocationChange::recordOldReadings()
{
    manager->insert(measuredReading(21.5f, 12.0f, 21.5f, 55, 1013, 7, 270, 0), {}, true);
    // One 900-second step puts the second reading in a slot of its own instead of on top of the
    // first.
    profile->testProfile().clock()->advance(900);
    manager->insert(measuredReading(22.5f, 12.0f, 22.5f, 55, 1013, 7, 270, 0), {}, true);
    // Saving goes on in the background, so the month file can be read back reliably only after
    // this wait.
    manager->waitForSaves();
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(
                 monthFile(profile->dataDir() + QStringLiteral("/Location1"))),
             QStringList({"21.5", "22.5"}));
}

void tst_LocationChange::lookupFailureShowsTheLocationError_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("empty") << QString();
    QTest::newRow("one character") << QStringLiteral("G");
    // The blanks do not count towards the length, yet the alert, the log line and the stored
    // search text are all compared with them still in place.
    QTest::newRow("one character among blanks") << QStringLiteral("  G ");
    QTest::newRow("a place nobody knows") << QStringLiteral("Atlantis");
}

void tst_LocationChange::lookupFailureShowsTheLocationError()
{
    QFETCH(QString, typed);
    // Taken before the call, to show that a failed lookup leaves the primary source as it was.
    const QString urlBefore = settings()->stringForKey(key("_URL"));
    QSignalSpy wanted(change.get(), &LocationChange::weatherUpdateWanted);

    QCOMPARE(change->handleLocationChange(1, typed, sheets, *browser),
             LocationChange::Outcome::NotFound);
    QCOMPARE(sheets.alerts.size(), 1);
    QCOMPARE(sheets.alerts.first().title, QStringLiteral("Location Error."));
    QCOMPARE(sheets.alerts.first().text,
             QStringLiteral("Couldn't find location code for '%1'. Being a little less specific "
                            "sometimes helps.")
                 .arg(typed));
    QCOMPARE(sheets.alerts.first().buttons, QStringList{QStringLiteral("OK")});
    // The browser is not opened at all when there is nothing to choose from.
    QVERIFY(browser->shown.isEmpty());
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QStringLiteral("Couldn't find Location Code for %1.").arg(typed)));
    // Only the search text is stored.
    QCOMPARE(settings()->stringForKey(key("search")), typed);
    QCOMPARE(settings()->stringForKey(key("_URL")), urlBefore);
    QCOMPARE(wanted.size(), 0);
    QVERIFY(!change->isLookingUp());
}

void tst_LocationChange::samePlaceAsksNothing()
{
    // Place 1 reads Glasgow from the simulated station already.
    settings()->setObject(QStringLiteral("55.8642,-4.2518"), key("_URL"));
    settings()->setObject(QStringLiteral("Simulated station"), key("decoderName"));
    // The browser will pick a primary source alone and so pass empty strings for the other two.
    // Defaults left in these keys would differ from that and turn the same place into a changed
    // one.
    for (const char *suffix : {"_URL2", "decoderName2", "_URL3", "decoderName3"})
        settings()->setObject(QString(), key(suffix));
    recordOldReadings();
    QSignalSpy wanted(change.get(), &LocationChange::weatherUpdateWanted);

    browser->picks = {0};
    QCOMPARE(change->handleLocationChange(1, QStringLiteral("Glasgow"), sheets, *browser),
             LocationChange::Outcome::Unchanged);
    QVERIFY(sheets.alerts.isEmpty());
    // Unchanged refers to the sources: the displayed name is still rewritten from the row picked,
    // and one weather update is asked for.
    QCOMPARE(settings()->stringForKey(key("")), QStringLiteral("Glasgow, United Kingdom"));
    QCOMPARE(wanted.size(), 1);
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(
                 monthFile(profile->dataDir() + QStringLiteral("/Location1"))),
             QStringList({"21.5", "22.5"}));
    // The pattern needs a blank after "Location1", so it matches a kept folder such as "Location1
    // until 2026-03-01 ..." but not the live Location1 folder.
    QCOMPARE(QDir(profile->dataDir()).entryList({QStringLiteral("Location1 *")}, QDir::Dirs),
             QStringList());
}

void tst_LocationChange::differentPlaceAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");
    // The answer is the position of the button in the alert, so 0 keeps and 1 deletes. Changing
    // the button order means changing these rows too.
    QTest::newRow("Keep Old Data") << 0 << true;
    QTest::newRow("Delete Old Data") << 1 << false;
}

void tst_LocationChange::differentPlaceAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, kept);
    recordOldReadings();
    // Set before the call, because the question is asked and answered inside
    // handleLocationChange().
    sheets.alertAnswer = answer;

    // Edinburgh as primary, nothing else.
    browser->picks = {0};
    QCOMPARE(change->handleLocationChange(1, QStringLiteral("Edinburgh"), sheets, *browser),
             LocationChange::Outcome::Changed);
    QCOMPARE(sheets.alerts.size(), 1);
    QCOMPARE(sheets.alerts.first().title, QStringLiteral("Location Change Check"));
    QCOMPARE(sheets.alerts.first().buttons,
             QStringList({QStringLiteral("Keep Old Data"), QStringLiteral("Delete Old Data")}));
    QVERIFY(sheets.alerts.first().text.startsWith(
        QStringLiteral("Location 1 changes from GLASGOW, United Kingdom to Edinburgh, United "
                       "Kingdom.\n\n")));
    QVERIFY(sheets.alerts.first().text.contains(QStringLiteral("Keep Old Data")));

    QCOMPARE(settings()->stringForKey(key("")), QStringLiteral("Edinburgh, United Kingdom"));
    QCOMPARE(settings()->stringForKey(key("_URL")), QStringLiteral("55.9533,-3.1883"));
    QCOMPARE(settings()->stringForKey(key("decoderName")), QStringLiteral("Simulated station"));
    // The second source of the old place must not survive beside the new primary one.
    QCOMPARE(settings()->stringForKey(key("_URL2")), QString());
    QCOMPARE(settings()->stringForKey(key("decoderName2")), QString());
    QVERIFY(settings()->boolForKey(key("InUse")));

    // The old place's readings are where the user can read them, or gone.
    const QString keptFolder =
        profile->dataDir() + QStringLiteral("/Location1 until 2026-03-01 GLASGOW, United Kingdom");
    // Both rows check the same path: after "Keep" it is reported and exists, after "Delete" the
    // report is empty and no such folder is on disk.
    QCOMPARE(change->keptFolder(), kept ? keptFolder : QString());
    QCOMPARE(QFileInfo(keptFolder).isDir(), kept);
    if (kept)
        QCOMPARE(SimulatedStationProfile::pythonTemperatures(monthFile(keptFolder)),
                 QStringList({"21.5", "22.5"}));

    // The new place starts a history of its own.
    const QString current = monthFile(profile->dataDir() + QStringLiteral("/Location1"));
    manager->waitForSaves();
    // The file is there but holds no temperatures, so the change has already begun an empty month
    // rather than waiting for the first new reading.
    QVERIFY(QFile::exists(current));
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(current), QStringList());
    QVERIFY(manager->getSampleByIndex(1).validation != 4);
    profile->testProfile().clock()->advance(900);
    manager->insert(measuredReading(4.5f, 1.0f, 4.5f, 80, 1000, 10, 200, 0), {}, true);
    manager->waitForSaves();
    // A single value proves that the new reading was not appended to the old place's 21.5 and
    // 22.5. The kept file is then read again to show that the reading did not land there either.
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(current), QStringList{"4.5"});
    if (kept)
        QCOMPARE(SimulatedStationProfile::pythonTemperatures(monthFile(keptFolder)),
                 QStringList({"21.5", "22.5"}));
}

void tst_LocationChange::cancelledBrowserChangesNothingButTheSearchText()
{
    recordOldReadings();
    const QString name = settings()->stringForKey(key(""));
    QSignalSpy wanted(change.get(), &LocationChange::weatherUpdateWanted);
    // With no picks the browser answers as cancelled.
    browser->picks = {};
    QCOMPARE(change->handleLocationChange(1, QStringLiteral("Edinburgh"), sheets, *browser),
             LocationChange::Outcome::Cancelled);
    // One row was offered, so the lookup did succeed and it is the cancel that stopped the change,
    // unlike the NotFound cases.
    QCOMPARE(browser->shown.size(), 1);
    QVERIFY(sheets.alerts.isEmpty());
    QCOMPARE(settings()->stringForKey(key("")), name);
    QCOMPARE(settings()->stringForKey(key("search")), QStringLiteral("Edinburgh"));
    QCOMPARE(wanted.size(), 0);
}

void tst_LocationChange::forgetAsksWithCancelFirst()
{
    const QString url = settings()->stringForKey(key("_URL"));
    QVERIFY(LocationChange::isSourceEnabled(0));
    // The answer is a button position, and Cancel stands first here, so 0 is the harmless choice.
    sheets.alertAnswer = 0;   // Cancel
    QVERIFY(!change->forgetLocation(0, sheets));
    QCOMPARE(sheets.alerts.size(), 1);
    QCOMPARE(sheets.alerts.first().title, QStringLiteral("Forget Location"));
    QCOMPARE(sheets.alerts.first().text,
             QStringLiteral("Sure you want to forget 'GLASGOW, United Kingdom'?"));
    QCOMPARE(sheets.alerts.first().buttons,
             QStringList({QStringLiteral("Cancel"), QStringLiteral("OK")}));
    QVERIFY(LocationChange::isSourceEnabled(0));

    sheets.alertAnswer = 1;   // OK
    QVERIFY(change->forgetLocation(0, sheets));
    QVERIFY(!LocationChange::isSourceEnabled(0));
    QVERIFY(!settings()->boolForKey(key("InUse")));
    QCOMPARE(settings()->stringForKey(key("")), QString());
    QCOMPARE(settings()->stringForKey(key("search")), QString());
    QCOMPARE(settings()->stringForKey(key("_URL2")), QString());
    // The first source stays, so the same place looked up again is no change.
    QCOMPARE(settings()->stringForKey(key("_URL")), url);
    // Forgetting empties the second source's address but leaves its decoder name in place, so a
    // check for a second source should not rest on the name.
    QCOMPARE(settings()->stringForKey(key("decoderName2")), QStringLiteral("METAR decoder"));

    // A place not in use is not asked about.
    QVERIFY(!change->forgetLocation(0, sheets));
    // Still the two questions from above: the cancelled one and the confirmed one.
    QCOMPARE(sheets.alerts.size(), 2);
}

void tst_LocationChange::progressBarsFollowTheDecoders()
{
    QSignalSpy changed(change.get(), &LocationChange::indicatorsChanged);
    // Cancelling is enough here, since the bars follow the lookup that runs before the browser is
    // shown.
    browser->picks = {};
    // Place 2 is indicator 1; its neighbours 0 and 2 must stay at zero.
    change->handleLocationChange(2, QStringLiteral("Edinburgh"), sheets, *browser);
    // One decoder: the range is 0 ... 1, and the bar of place 2 ends full.
    QCOMPARE(change->indicatorMaximum(), 1.0);
    QCOMPARE(change->indicatorValue(1), 1.0);
    QCOMPARE(change->indicatorValue(0), 0.0);
    QCOMPARE(change->indicatorValue(2), 0.0);
    QVERIFY(changed.size() >= 3);   // started, the decoder's answer, finished
}

void tst_LocationChange::sourcePage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("page");
    // Latitude and longitude appear twice in the page address, once for the marker and once for
    // the centre of the map.
    QTest::newRow("position") << "55.8642,-4.2518"
                              << "https://www.openstreetmap.org/"
                                 "?mlat=55.8642&mlon=-4.2518#map=11/55.8642/-4.2518";
    // Typed in small letters, the station code is put in capitals for the page.
    QTest::newRow("station") << "egpf"
                             << "https://aviationweather.gov/data/metar/?id=EGPF";
    QTest::newRow("web page") << "https://example.org/weather?id=1"
                              << "https://example.org/weather?id=1";
    QTest::newRow("no page") << "Glasgow"
                             << "";
    // Same form as the first row, but a latitude ends at 90 degrees, so 95.0 gives no map.
    QTest::newRow("latitude out of range") << "95.0,10.0"
                                           << "";
    // Being a well-formed URL is not enough: a file address gives no page, while the https one
    // above passes unchanged.
    QTest::newRow("a file is not a page") << "file:///etc/passwd"
                                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_LocationChange::sourcePage()
{
    QFETCH(QString, address);
    QFETCH(QString, page);
    // An empty QUrl turns into an empty string, which is how the rows with "" state that there is
    // no page.
    QCOMPARE(LocationChange::sourcePage(address).toString(), page);
}

QTEST_GUILESS_MAIN(tst_LocationChange)
#include "tst_LocationChange.moc"
