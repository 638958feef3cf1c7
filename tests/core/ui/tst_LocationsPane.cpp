/*
 * Operates the Locations preferences pane as a user would, typing a place, pressing its buttons
 * and answering the sheets that follow, then checks the settings, the labels and the month files.
 * The sheets are modal, so a click returns only after they are closed; SheetAnswers therefore gets
 * its handlers before the click and runs them from a timer inside the sheet's event loop. Most
 * tests use the pane with a separate data manager and LocationChange made in init(), while the
 * last one uses those of a running controller.
 */
#include "ControllerStartUp.h"
#include "ManualClock.h"
#include "RecordingUiHost.h"
#include "SimulatedStationProfile.h"
#include "TestReadings.h"
#include "core/LocationChange.h"
#include "core/NivoController.h"
#include "core/ui/preferences/LocationsPane.h"
#include "datastore/NivoDataManager.h"
#include "settings/LocationKeys.h"
#include "sources/locationLookup.h"
#include "sources/ui/MyLocationBrowserController.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Settings key of the first place. The empty suffix gives the place's name, and _URL, _URL2 and
// _URL3 give the addresses of its first, second and third source.
QString key(const char *suffix)
{
    return locationKeyOfIndex(0, suffix);
}

// Answers the sheets as a person would: each handler runs once, on the next visible window of
// its kind, from the event loop that the sheet's own modal run turns.
class SheetAnswers final : public QObject
{
public:
    // Wraps the handler in a test for the window's type. On another kind of window it returns
    // false and stays pending; true tells the timer that the window has been dealt with. Call it
    // before the click that opens the window.
    template <typename Window> void next(std::function<void(Window *)> handler)
    {
        pending.append([handler](QWidget *widget) {
            auto *window = qobject_cast<Window *>(widget);
            if (!window)
                return false;
            handler(window);
            return true;
        });
        if (!timer.isActive())
            timer.start();
    }

    SheetAnswers()
    {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // A window stays visible for a while after it was answered, and must not use up
                // the handler meant for the next one.
                if (!widget->isVisible() || answered.contains(widget))
                    continue;
                // Noted before any handler runs, so expected and unexpected boxes both count.
                // Either way the box joins the answered list in the same pass, which keeps its
                // title from being added twice.
                if (auto *box = qobject_cast<QMessageBox *>(widget))
                    titles.append(box->windowTitle());
                // Only the first handler is tried, so sheets must come in the order in which they
                // were registered. A message box that arrives while a browser handler is first
                // counts as unexpected and is rejected.
                if (!pending.isEmpty() && pending.first()(widget)) {
                    answered.append(widget);
                    pending.removeFirst();
                    // The handler may have closed or deleted windows from the list being walked,
                    // so the rest waits for the next tick.
                    return;
                }
                if (qobject_cast<QMessageBox *>(widget)) {
                    // Not expected: closed, and remembered as seen.
                    answered.append(widget);
                    qobject_cast<QMessageBox *>(widget)->reject();
                }
            }
            // Forgets windows that are closed or deleted, so that a dialog shown again later is
            // answered anew. QPointer turns null on deletion, which makes the test possible
            // without touching a dead widget.
            answered.erase(
                std::remove_if(answered.begin(), answered.end(),
                               [](const QPointer<QWidget> &w) { return !w || !w->isVisible(); }),
                answered.end());
        });
        timer.start();
    }

    QStringList titles;   // every message box seen
    QList<std::function<bool(QWidget *)>> pending;

private:
    QTimer timer;
    QList<QPointer<QWidget>> answered;
};

// The label must match exactly, so a reworded button fails the test with the label that was looked
// for.
void click(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == label) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button %1").arg(label)));
}

// Ticks a role's box of a row with the keyboard and presses OK.
void choose(MyLocationBrowserController *browser, int row, int column)
{
    // Space acts on the current cell, so the cell is made current first.
    browser->table()->setCurrentCell(row, column);
    QTest::keyClick(browser->table(), Qt::Key_Space);
    QTest::mouseClick(browser->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// The month carries no leading zero: March 2026 is 2026/3_Nivo_Data.xml. It fits the profile's
// date, which also appears as 2026-03-01 in the kept folder's name.
QString monthFile(const QString &folder)
{
    return folder + QStringLiteral("/2026/3_Nivo_Data.xml");
}
}   // namespace

class tst_LocationsPane final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void oneCharacterNameShowsTheLocationError();
    void samePlaceAsksNothing();
    void differentPlaceAsks_data();
    void differentPlaceAsks();
    void browserRoles();
    void forgetAsksWithCancelAsDefault();
    void inTheProgramThePlacesDataFollows();

private:
    void lookUp(const QString &text);
    void recordOldReadings();

    std::unique_ptr<SimulatedStationProfile> profile;
    std::unique_ptr<NivoDataManager> manager;
    std::unique_ptr<locationLookup> lookup;
    std::unique_ptr<LocationChange> change;
    std::unique_ptr<QWidget> window;
    // Owned by window as its parent, so it goes away with window and is never deleted by itself.
    LocationsPane *pane = nullptr;
    std::unique_ptr<SheetAnswers> sheets;
};

// Builds the parts from the bottom up, since LocationChange uses the lookup and the manager, and
// the pane uses LocationChange. Only place 0 has a data manager here; for another index the
// function returns null.
void tst_LocationsPane::init()
{
    profile = std::make_unique<SimulatedStationProfile>();
    manager = std::make_unique<NivoDataManager>(0);
    manager->init();
    lookup = std::make_unique<locationLookup>();
    change = std::make_unique<LocationChange>(
        lookup.get(), [this](int index) { return index == 0 ? manager.get() : nullptr; });
    window = std::make_unique<QWidget>();
    // There is no controller in this context, so the LocationChange is handed over directly.
    pane = new LocationsPane(PreferencesContext{nullptr, window.get()}, change.get());
    pane->setParent(window.get());
    window->resize(700, 560);
    window->show();
    sheets = std::make_unique<SheetAnswers>();
}

// The reverse of init(): the answering timer stops first, then the pane goes with its window, then
// the objects it refers to, and the folders last.
void tst_LocationsPane::cleanup()
{
    sheets.reset();
    window.reset();
    change.reset();
    lookup.reset();
    manager.reset();
    profile.reset();
}

// Returns when the sheets of the lookup are closed, so the caller can check the outcome on the
// next line. The handlers must be registered before this call.
void tst_LocationsPane::lookUp(const QString &text)
{
    QLineEdit *field = pane->locationField(0);
    field->clear();
    QTest::keyClicks(field, text);
    QTest::mouseClick(pane->lookUpButton(0), Qt::LeftButton);
}

// Leaves one reading of 21.5 degrees in the month file. Waiting for the save matters, because the
// tests read that file or expect it to be moved.
void tst_LocationsPane::recordOldReadings()
{
    manager->insert(measuredReading(21.5f, 12.0f, 21.5f, 55, 1013, 7, 270, 0), {}, true);
    manager->waitForSaves();
}

void tst_LocationsPane::oneCharacterNameShowsTheLocationError()
{
    QString text;
    sheets->next<QMessageBox>([&](QMessageBox *box) {
        text = box->informativeText();
        QCOMPARE(box->text(), QStringLiteral("Location Error."));
        QCOMPARE(box->buttons().size(), 1);
        click(box, QStringLiteral("OK"));
    });
    lookUp(QStringLiteral("G"));
    QCOMPARE(sheets->titles, QStringList{QStringLiteral("Location Error.")});
    QCOMPARE(text, QStringLiteral("Couldn't find location code for 'G'. Being a little less "
                                  "specific sometimes helps."));
    QCOMPARE(pane->locationField(0)->text(), QStringLiteral("G"));
    // A failed lookup leaves the stored name as it was, while the field keeps the typed text for
    // another try.
    QCOMPARE(settings()->stringForKey(key("")), QStringLiteral("GLASGOW, United Kingdom"));
    QVERIFY(pane->lookUpButton(0)->isEnabled());
}

// Stores as first source the address that a lookup of Glasgow gives, so that pressing OK without a
// change picks what is already in use. No question may follow, and the old reading must remain.
void tst_LocationsPane::samePlaceAsksNothing()
{
    settings()->setObject(QStringLiteral("55.8642,-4.2518"), key("_URL"));
    settings()->setObject(QStringLiteral("Simulated station"), key("decoderName"));
    // Second and third source are emptied, so that the ticked first source is the place's whole
    // selection.
    for (const char *suffix : {"_URL2", "decoderName2", "_URL3", "decoderName3"})
        settings()->setObject(QString(), key(suffix));
    recordOldReadings();

    bool primaryTicked = false;
    bool barShown = false;
    sheets->next<MyLocationBrowserController>([&](MyLocationBrowserController *browser) {
        // Read inside the handler because the progress bar shows only during the lookup; by the
        // end of the test it is hidden again.
        barShown = pane->indicator(0)->isVisible() && pane->indicator(1)->isHidden();
        // The place's current source is ticked already.
        primaryTicked =
            browser->table()->item(0, MyLocationBrowserController::PrimaryColumn)->checkState() ==
            Qt::Checked;
        QTest::mouseClick(browser->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    lookUp(QStringLiteral("Glasgow"));
    QVERIFY(primaryTicked);
    QVERIFY(barShown);
    QCOMPARE(sheets->titles, QStringList());
    // The name is replaced by the one the lookup found, even though the place counts as the same.
    QCOMPARE(settings()->stringForKey(key("")), QStringLiteral("Glasgow, United Kingdom"));
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(
                 monthFile(profile->dataDir() + QStringLiteral("/Location1"))),
             QStringList{"21.5"});
    QVERIFY(pane->placeLabel(0)->text().contains(QStringLiteral("Glasgow, United Kingdom")));
    QCOMPARE(pane->indicator(0)->value(), pane->indicator(0)->maximum());
    QVERIFY(pane->indicator(0)->isHidden());
}

void tst_LocationsPane::differentPlaceAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Keep Old Data") << "Keep Old Data";
    QTest::newRow("Delete Old Data") << "Delete Old Data";
}

// Both answers share the first steps: the browser comes up, its single row is chosen, then the
// question appears. Whichever answer is given, the settings move to Edinburgh and Location1 holds
// no old reading; the answers differ in whether a kept folder exists.
void tst_LocationsPane::differentPlaceAsks()
{
    QFETCH(QString, answer);
    recordOldReadings();
    QString defaultButton;
    sheets->next<MyLocationBrowserController>([](MyLocationBrowserController *browser) {
        QCOMPARE(browser->table()->rowCount(), 1);
        QCOMPARE(browser->table()->item(0, 0)->text(), QStringLiteral("Edinburgh, United Kingdom"));
        choose(browser, 0, MyLocationBrowserController::PrimaryColumn);
    });
    sheets->next<QMessageBox>([&](QMessageBox *box) {
        defaultButton = box->defaultButton()->text();
        click(box, answer);
    });
    lookUp(QStringLiteral("Edinburgh"));
    QCOMPARE(sheets->titles, QStringList{QStringLiteral("Location Change Check")});
    // The default button is the one that loses nothing.
    QCOMPARE(defaultButton, QStringLiteral("Keep Old Data"));
    QCOMPARE(settings()->stringForKey(key("")), QStringLiteral("Edinburgh, United Kingdom"));
    QCOMPARE(settings()->stringForKey(key("_URL")), QStringLiteral("55.9533,-3.1883"));

    // The kept folder's name is made of the old folder, the date of the change and the place's
    // former name.
    const QString kept =
        profile->dataDir() + QStringLiteral("/Location1 until 2026-03-01 GLASGOW, United Kingdom");
    if (answer == QLatin1String("Keep Old Data"))
        QCOMPARE(SimulatedStationProfile::pythonTemperatures(monthFile(kept)), QStringList{"21.5"});
    else
        QVERIFY(!QFileInfo::exists(kept));
    // Saves still under way must finish before the new month file is read.
    manager->waitForSaves();
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(
                 monthFile(profile->dataDir() + QStringLiteral("/Location1"))),
             QStringList());
    QVERIFY(pane->placeLabel(0)->text().contains(QStringLiteral("Edinburgh")));
}

// Ticks rows in the browser and follows them into the settings. Row 1 is made first source and
// then second, and row 3 becomes third, so the result has a second and a third source but no
// first.
void tst_LocationsPane::browserRoles()
{
    bool okWithoutRole = true;
    std::array<int, 3> afterMove{};
    sheets->next<MyLocationBrowserController>([&](MyLocationBrowserController *browser) {
        QCOMPARE(browser->table()->rowCount(), 4);
        // Nothing is ticked yet, and OK must stay disabled until a row has a role.
        okWithoutRole = browser->buttons()->button(QDialogButtonBox::Ok)->isEnabled();
        browser->table()->setCurrentCell(1, MyLocationBrowserController::PrimaryColumn);
        QTest::keyClick(browser->table(), Qt::Key_Space);
        // The primary row ticked as second moves there and leaves no primary.
        browser->table()->setCurrentCell(1, MyLocationBrowserController::SecondColumn);
        QTest::keyClick(browser->table(), Qt::Key_Space);
        // One entry for each role, holding the row chosen for it or -1 for none. Row 1 moved from
        // first to second source, so the result is -1, 1, -1.
        afterMove = browser->decoderPriority();
        browser->table()->setCurrentCell(3, MyLocationBrowserController::ThirdColumn);
        QTest::keyClick(browser->table(), Qt::Key_Space);
        QTest::mouseClick(browser->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The new selection is another place than the stored one, so the question about old data
    // follows the browser.
    sheets->next<QMessageBox>(
        [](QMessageBox *box) { click(box, QStringLiteral("Keep Old Data")); });
    lookUp(QStringLiteral("Kingdom"));
    QVERIFY(!okWithoutRole);
    QCOMPARE(afterMove, (std::array<int, 3>{-1, 1, -1}));
    // No primary: the name is the second source's place.
    QCOMPARE(settings()->stringForKey(key("")), QStringLiteral("Edinburgh, United Kingdom"));
    QCOMPARE(settings()->stringForKey(key("_URL")), QString());
    QCOMPARE(settings()->stringForKey(key("_URL2")), QStringLiteral("55.9533,-3.1883"));
    QCOMPARE(settings()->stringForKey(key("_URL3")), QStringLiteral("53.4808,-2.2426"));
}

// Goes through the sheet twice: Return takes the default, Cancel, and must change nothing; then OK
// clears InUse, disables the source and forget buttons and empties the field.
void tst_LocationsPane::forgetAsksWithCancelAsDefault()
{
    QPushButton *source = pane->sourceButton(0);
    QVERIFY(source->isEnabled());
    QString defaultButton;
    QString text;
    sheets->next<QMessageBox>([&](QMessageBox *box) {
        defaultButton = box->defaultButton()->text();
        text = box->informativeText();
        QTest::keyClick(box, Qt::Key_Return);   // the default
    });
    QTest::mouseClick(pane->forgetButton(0), Qt::LeftButton);
    QCOMPARE(sheets->titles, QStringList{QStringLiteral("Forget Location")});
    QCOMPARE(defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(text, QStringLiteral("Sure you want to forget 'GLASGOW, United Kingdom'?"));
    QVERIFY(settings()->boolForKey(key("InUse")));
    QVERIFY(source->isEnabled());

    sheets->next<QMessageBox>([](QMessageBox *box) { click(box, QStringLiteral("OK")); });
    QTest::mouseClick(pane->forgetButton(0), Qt::LeftButton);
    QVERIFY(!settings()->boolForKey(key("InUse")));
    QVERIFY(!source->isEnabled());
    QVERIFY(!pane->forgetButton(0)->isEnabled());
    QCOMPARE(pane->locationField(0)->text(), QString());
    QCOMPARE(pane->placeLabel(0)->text(), QStringLiteral("Not in use."));
}

void tst_LocationsPane::inTheProgramThePlacesDataFollows()
{
    // The program's own: its place 1 is recording, and its data manager takes the change.
    window.reset();
    // The manager from init() works on place 1 as well, so it has to go before the controller
    // brings its own. The window went first because its pane refers to this object.
    change.reset();
    manager.reset();
    QDir().mkpath(profile->resources() + QStringLiteral("/Support_Applications"));
    settings()->setObject(QStringLiteral("2"), QStringLiteral("docsVersion"));
    RecordingUiHost ui;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    NivoDataManager *running = controller.get_Nivodatamanager(0);
    running->insert(measuredReading(21.5f, 12.0f, 21.5f, 55, 1013, 7, 270, 0), {}, true);

    QWidget programWindow;
    // Gets a controller and no LocationChange of its own, the opposite of init(); the change then
    // goes through the controller's, as keptFolder() below shows.
    auto *programPane = new LocationsPane(PreferencesContext{&controller, &programWindow});
    programPane->setParent(&programWindow);
    programWindow.show();
    sheets->next<MyLocationBrowserController>(
        [](MyLocationBrowserController *browser) { choose(browser, 0, 2); });
    sheets->next<QMessageBox>(
        [](QMessageBox *box) { click(box, QStringLiteral("Keep Old Data")); });
    programPane->locationField(0)->setText(QStringLiteral("Oslo"));
    QTest::mouseClick(programPane->lookUpButton(0), Qt::LeftButton);

    QCOMPARE(settings()->stringForKey(key("")), QStringLiteral("Oslo, Norway"));
    QCOMPARE(controller.locationChange()->keptFolder(),
             profile->dataDir() +
                 QStringLiteral("/Location1 until 2026-03-01 GLASGOW, United Kingdom"));
    // The reading taken before the change is now in the kept folder.
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(
                 monthFile(controller.locationChange()->keptFolder())),
             QStringList{"21.5"});
    // The running place starts afresh and records there.
    QVERIFY(running->getSampleByIndex(0).validation != 4);
    running->insert(measuredReading(2.5f, 1.0f, 2.5f, 80, 1000, 10, 200, 0), {}, true);
    running->waitForSaves();
    // Just the new 2.5 is there: the running manager dropped the old 21.5 from memory too, or it
    // would have been written back with this save.
    QCOMPARE(SimulatedStationProfile::pythonTemperatures(
                 monthFile(profile->dataDir() + QStringLiteral("/Location1"))),
             QStringList{"2.5"});
    controller.NivoQuit();
}

// Widgets and mouse clicks need a QApplication, which QTEST_MAIN creates in a program that uses Qt
// Widgets.
QTEST_MAIN(tst_LocationsPane)
#include "tst_LocationsPane.moc"
