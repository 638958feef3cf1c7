/*
 * Starts the controller on a profile with a good March 2007 and an empty February 2007 file, and
 * checks how the damaged month is dealt with. The recording host gives the answer a person would
 * click, so one test body covers both Quit and Replace, and a second test does the same start
 * headless. Exit status, readings and file contents are compared afterwards.
 */
#include "ControllerStartUp.h"
#include "DataStoreTestProfile.h"
#include "RecordingUiHost.h"
#include "base/LogManager.h"
#include "core/NivoController.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// An empty month file met at start-up, as the person sees it: the question on screen, and what
// each answer does to the run and to the files.
class tst_CorruptDataPrompt final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answer_data();
    void answer();
    void headlessRunsOnAndLogs();
};

namespace {
// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing is enough to create the file or cut it to zero bytes; it is closed when file
// goes out of scope.
bool emptyFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// With one location in use there is one question to answer, which the count of alerts relies on.
void useOnlyLocation1()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setBool(false, QStringLiteral("Location2InUse"));
    settings->setBool(false, QStringLiteral("Location3InUse"));
}
}   // namespace

// Button index the person clicks (0 Quit, 1 Replace).
void tst_CorruptDataPrompt::answer_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("replace") << 1;
    QTest::newRow("quit") << 0;
}

void tst_CorruptDataPrompt::answer()
{
    QFETCH(int, button);
    const bool quit = button == 0;
    DataStoreTestProfile profile;
    useOnlyLocation1();
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 99));
    const QString march = MonthFilePaths::pathForMonth(0, 2007, 3);
    // Kept to show that quitting leaves the good month byte for byte as it was.
    const QByteArray marchBytes = readBytes(march);
    const QString february = MonthFilePaths::pathForMonth(0, 2007, 2);
    QVERIFY(emptyFile(february));

    RecordingUiHost ui;
    // Set before the start, because the question comes up during runStartUp, which returns false
    // after Quit.
    ui.alertAnswer = button;
    NivoController controller(&ui);
    QCOMPARE(runStartUp(&controller), !quit);

    QCOMPARE(ui.alerts.size(), 1);
    QCOMPARE(ui.alerts.first().title, QStringLiteral("Nivo - Corrupt Data Problem"));
    QCOMPARE(ui.alerts.first().buttons, QStringList({"Quit", "Replace"}));
    QCOMPARE(int(ui.alerts.first().style), int(NivoUiHost::AlertStyle::Critical));
    // Holds for both answers: Replace does not write the month anew at this point either.
    QCOMPARE(QFileInfo(february).size(), 0);
    if (quit) {
        QCOMPARE(controller.exitStatus(), 1);
        QVERIFY(controller.shuttingDown());
        QCOMPARE(readBytes(march), marchBytes);
        QVERIFY(!controller.get_Nivodatamanager(1));
    } else {
        QCOMPARE(controller.exitStatus(), 0);
        // February 2007 has 28 days of 96 quarter hours, 2688 in all; with 101 for March the
        // oldest index is 2789.
        NivoDataManager *manager = controller.get_Nivodatamanager(0);
        // The replaced month reads as never recorded; the history goes on to January before it.
        QCOMPARE(manager->getOldestIndex(), 101u + 28 * 96);
        QCOMPARE(manager->value(SelectorTemperature, 1), 99.0f);
        // The Replace run is still going and has to be ended here; after Quit the controller is
        // already shutting down.
        controller.NivoQuit();
    }
}

void tst_CorruptDataPrompt::headlessRunsOnAndLogs()
{
    DataStoreTestProfile profile;
    useOnlyLocation1();
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 99));
    QVERIFY(emptyFile(MonthFilePaths::pathForMonth(0, 2007, 2)));
    RecordingUiHost ui;
    // Nobody can answer, so the question goes to the log with its title and text, and the start
    // carries on with exit status 0.
    ui.headless = true;
    NivoController controller(&ui);
    QVERIFY(runStartUp(&controller));
    QVERIFY(ui.alerts.isEmpty());
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QStringLiteral("Nivo - Corrupt Data Problem: Nivo has detected a problem with the "
                       "weather data for location 1, date = 2/2007.")));
    QCOMPARE(controller.exitStatus(), 0);
    controller.NivoQuit();
}

QTEST_GUILESS_MAIN(tst_CorruptDataPrompt)
#include "tst_CorruptDataPrompt.moc"
