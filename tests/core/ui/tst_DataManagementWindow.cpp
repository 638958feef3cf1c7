/*
 * Drives the data management window of a started program through its check, backup and restore,
 * and compares the data folder before and after. init() writes two months for the first place, and
 * start() brings up the host and controller and opens the window by its menu action. The window
 * works in the background, so a test calls waitForWork() after each job and reads the result,
 * question or notice only then. The test archive cases run a controller of their own with a host
 * that answers alerts by itself.
 */
#include "ControllerStartUp.h"
#include "DataStoreTestProfile.h"
#include "RecordingUiHost.h"
#include "base/NivoPaths.h"
#include "core/DebugArchive.h"
#include "core/NivoController.h"
#include "core/ui/DBManagement.h"
#include "core/ui/NivoActions.h"
#include "core/ui/WidgetUiHost.h"
#include "datastore/DataBackup.h"
#include "settings/SettingsStore.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <memory>

namespace {
// Keys are paths relative to the folder and values are the bytes, so comparing two maps reveals
// added, missing and changed files alike. A file that can't be opened is left out.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}
}   // namespace

// Window > Data Management over a running program: the places' table, the check, a backup and
// a restore that asks first and changes nothing for a bad backup; and the developer's test
// archive from its menu item.
class tst_DataManagementWindow final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void tableAndCheck();
    void backupWipeRestore();
    void badBackupChangesNothing();
    void cancelledRestoreChangesNothing();
    void testArchiveHiddenWithoutShift();
    void testArchiveAsksAndQuits_data();
    void testArchiveAsksAndQuits();

private:
    void start();
    bool waitForWork();
    QString backupPath() const { return profile->path(QStringLiteral("backup.tar.gz")); }
    void answerRestore(bool restore);

    std::unique_ptr<DataStoreTestProfile> profile;
    std::unique_ptr<WidgetUiHost> ui;
    std::unique_ptr<NivoController> controller;
    // Belongs to the UI host, so it is valid only while ui lives; start() sets it and cleanup()
    // clears it.
    DBManagement *window = nullptr;
};

// The months are written before a controller exists, so that start-up finds them. The program is
// not started here because the archive test needs another host and, in some rows, no data.
void tst_DataManagementWindow::init()
{
    profile = std::make_unique<DataStoreTestProfile>();
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 1));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2, 300));
}

// Takes things down in the reverse order of their use: the controller holds a pointer to the host,
// and both work in the profile's folders, which go last.
void tst_DataManagementWindow::cleanup()
{
    window = nullptr;
    controller.reset();
    ui.reset();
    profile.reset();
}

void tst_DataManagementWindow::start()
{
    ui = std::make_unique<WidgetUiHost>();
    controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
    QAction *show = ui->actions()->action(NivoActions::ShowDataManagement);
    QVERIFY(show->isEnabled());
    show->trigger();
    window = ui->dbManagement();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // Opening the window can begin work of its own, and the table is read after that has ended.
    QVERIFY(waitForWork());
}

// Looks at isBusy() first, because a spy made after the signal has fired would wait the whole 60
// seconds for nothing. False means that the time ran out.
bool tst_DataManagementWindow::waitForWork()
{
    if (!window->isBusy())
        return true;
    QSignalSpy finished(window, &DBManagement::workFinished);
    return finished.wait(60000);
}

// Picks the button by role, not by label: restoring is the destructive one, and for a refusal the
// first button with another role is clicked. The question must already be open, so call this after
// waitForWork().
void tst_DataManagementWindow::answerRestore(bool restore)
{
    QMessageBox *question = window->message();
    QVERIFY(question);
    QCOMPARE(question->objectName(), QStringLiteral("restoreQuestion"));
    for (QAbstractButton *button : question->buttons()) {
        const bool isRestore = question->buttonRole(button) == QMessageBox::DestructiveRole;
        if (isRestore == restore) {
            button->click();
            break;
        }
    }
    // Turns the event loop briefly, so that what the click set off can get going before the caller
    // looks at isBusy().
    QTest::qWait(20);
}

void tst_DataManagementWindow::tableAndCheck()
{
    start();
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("placesTable"));
    QVERIFY(table);
    // The start-up writes each place's current month when it gets to it, so a place's month
    // count may or may not include it yet; its readings are certain.
    const QString place1Months = table->item(0, 1)->text();
    QVERIFY2(place1Months == QStringLiteral("2") || place1Months == QStringLiteral("3"),
             qPrintable(place1Months));
    // The sum is 2976 + 301 = 3277. QLocale writes it with the same digit grouping as the cell,
    // which a bare number would lack.
    QCOMPARE(table->item(0, 5)->text(), QLocale().toString(31 * 96 + 301));
    QCOMPARE(table->item(1, 5)->text(), QStringLiteral("0"));

    QFile damaged(profile->dataDir() + QStringLiteral("/Location1/2007/1_Nivo_Data.xml"));
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // Changing the length behind the running program's back spoils the file after the table was
    // filled, so only the check can find it.
    QVERIFY(damaged.resize(5000));
    damaged.close();
    window->findChild<QPushButton *>(QStringLiteral("checkButton"))->click();
    // Busy straight after the click shows that the check runs in the background.
    QVERIFY(window->isBusy());
    QVERIFY(waitForWork());
    QVERIFY2(window->resultsText().contains(
                 QStringLiteral("Location1/2007/1_Nivo_Data.xml: is not a month file")),
             qPrintable(window->resultsText()));
}

void tst_DataManagementWindow::backupWipeRestore()
{
    start();
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    window->backUp(backupPath());
    QVERIFY(waitForWork());
    QVERIFY2(window->resultsText().startsWith(QStringLiteral("Backed up")),
             qPrintable(window->resultsText()));
    // Wiped: the month files gone, the running program's own files left to it.
    QVERIFY(QDir(profile->dataDir() + QStringLiteral("/Location1")).removeRecursively());
    window->restoreFrom(backupPath());
    // The backup is read first and the question comes after that, so there is one wait before the
    // answer and another for the restore itself.
    QVERIFY(waitForWork());
    answerRestore(true);
    QVERIFY(waitForWork());
    QVERIFY2(window->resultsText().startsWith(QStringLiteral("Restored")),
             qPrintable(window->resultsText()));
    const QMap<QString, QByteArray> after = contentsOf(profile->dataDir());
    // Just the two months from init() are compared. The running program may write other files,
    // such as the current month, between the two snapshots.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key().startsWith(QStringLiteral("Location1/2007/1_")) ||
            it.key().startsWith(QStringLiteral("Location1/2007/2_")))
            QCOMPARE(after.value(it.key()), it.value());
    QVERIFY(waitForWork());
}

void tst_DataManagementWindow::badBackupChangesNothing()
{
    start();
    window->backUp(backupPath());
    QVERIFY(waitForWork());
    QFile file(backupPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Half of the archive is still there, so its beginning is intact and the damage lies in the
    // missing end.
    QVERIFY(file.resize(file.size() / 2));
    file.close();
    // Makes February differ from the backup, 900 against 300. Had even part of the restore been
    // carried out, the comparison at the end could show it.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2, 900));
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    window->restoreFrom(backupPath());
    QVERIFY(waitForWork());
    QVERIFY(window->message());
    // A notice in place of restoreQuestion: a bad backup is turned down before the user is asked
    // anything.
    QCOMPARE(window->message()->objectName(), QStringLiteral("dataNotice"));
    QVERIFY2(window->message()->text().contains(QStringLiteral("The backup is incomplete")),
             qPrintable(window->message()->text()));
    QVERIFY(window->message()->text().contains(QStringLiteral("Nothing was changed.")));
    QCOMPARE(contentsOf(profile->dataDir()), before);
}

void tst_DataManagementWindow::cancelledRestoreChangesNothing()
{
    start();
    window->backUp(backupPath());
    QVERIFY(waitForWork());
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2, 900));
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    window->restoreFrom(backupPath());
    QVERIFY(waitForWork());
    // February was rewritten after the backup while January is unchanged, so exactly one file
    // would be replaced.
    QVERIFY2(window->message()->text().contains(QStringLiteral("1 replacing a file there")),
             qPrintable(window->message()->text()));
    answerRestore(false);
    // No wait here: declining must not start any work.
    QVERIFY(!window->isBusy());
    QCOMPARE(contentsOf(profile->dataDir()), before);
}

void tst_DataManagementWindow::testArchiveHiddenWithoutShift()
{
    start();
    QAction *generate = ui->actions()->action(NivoActions::GenerateTestArchive);
    // No key is held down during the test, so the item has to be hidden.
    QVERIFY(!generate->isVisible());
}

void tst_DataManagementWindow::testArchiveAsksAndQuits_data()
{
    QTest::addColumn<bool>("readings");
    QTest::addColumn<int>("answer");   // every alert answered with this button
    // How many alerts must appear before the run ends. Agreeing throughout takes three, while a
    // refusal or a cancel stops at the first.
    QTest::addColumn<int>("alerts");
    QTest::addColumn<bool>("generated");
    QTest::newRow("readings there: cancel is the first button") << true << 0 << 1 << false;
    QTest::newRow("an empty profile: yes, yes, OK") << false << 0 << 3 << true;
    QTest::newRow("an empty profile: no") << false << 1 << 1 << false;
}

void tst_DataManagementWindow::testArchiveAsksAndQuits()
{
    QFETCH(bool, readings);
    QFETCH(int, answer);
    QFETCH(int, alerts);
    QFETCH(bool, generated);
    // init() has already written readings, so the empty profile is made by removing the folder
    // before start-up.
    if (!readings)
        QVERIFY(QDir(profile->dataDir()).removeRecursively());
    RecordingUiHost host;
    host.alertAnswer = answer;
    NivoController program(&host);
    QVERIFY(runStartUp(&program));
    const QString name = SettingsStore::sharedInstance()->stringForKey(QStringLiteral("Location1"));
    // Alerts raised during start-up don't count towards the expected number.
    host.alerts.clear();
    QCOMPARE(DebugArchive::debugGenArchive(program), generated);
    QCOMPARE(host.alerts.size(), alerts);
    const QString file = profile->dataDir() + QStringLiteral("/Location3/2004/12_Nivo_Data.xml");
    QCOMPARE(QFileInfo::exists(file), generated);
    // Generating the archive also shuts the program down and renames the first place; a refusal
    // does neither.
    QCOMPARE(program.shuttingDown(), generated);
    QCOMPARE(SettingsStore::sharedInstance()->stringForKey(QStringLiteral("Location1")),
             generated ? QStringLiteral("Debug Location 1") : name);
}

QTEST_MAIN(tst_DataManagementWindow)
#include "tst_DataManagementWindow.moc"
