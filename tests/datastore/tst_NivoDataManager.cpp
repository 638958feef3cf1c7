/*
 * Drives a NivoDataManager as the running program would, recording readings, failing saves,
 * changing months and starting again, then checks what it answers from memory against what its
 * month files hold. A test sets up a profile, puts the clock at a known quarter hour, seeds files,
 * builds and inits a manager, inserts and looks. Saves run on a worker, so waitForSaves must come
 * before the result of a save is read from disk. Slots number a month's quarter hours from 0, so 2
 * March 01:00 is 96 + 4 = slot 100, while sample indices count backwards from the newest slot.
 */
#include "DataStoreTestProfile.h"
#include "TestReadings.h"
#include "base/Clock.h"
#include "base/LogManager.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileReader.h"
#include "datastore/MonthFileWriter.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// The data manager's month handling as a user meets it: what lands in the files, failed saves,
// unreadable files and headers that disagree with their path, the location lifecycle,
// synthesized readings and the one-hour-ago values.
class tst_NivoDataManager final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void monthFileReadsBackInPython();
    void synthesizedReadings();
    void synthesizedAfterARestartCarriesTheLastReading();
    void synthesizedNeverReplacesAReadingOfItsSlot();
    void partialReadingSaysWhatWasMeasured();
    void failedSaveKeepsTheMonthDirty();
    void failedSaveAtAMonthChangeIsWrittenLater();
    void failedSaveIsReportedFromTheWorker();
    void readingDuringASaveStaysUnsaved();
    void rejectedCurrentMonthIsKeptBeside();
    void rejectedOlderMonthIsLeftAlone();
    void missingMonthsHideNoOlderHistory_data();
    void missingMonthsHideNoOlderHistory();
    void unreadablePastMonthIsNamedOnce_data();
    void unreadablePastMonthIsNamedOnce();
    void headerDisagreesWithPath_data();
    void headerDisagreesWithPath();
    void monthBeginsDuringAReading();
    void unwritableMonthIsReportedOnce();
    void emptyMonthHeadless();
    void emptyMonthAsksTheHost_data();
    void emptyMonthAsksTheHost();
    void locationNotInUseTouchesNoDisk();
    void eraseThenCreate();
    void eraseDuringASaveLeavesNothing();
    void oneHourAgo();
    void images();
    void debugArchive();
};

namespace {
// The text of the shared log. Tests that expect a count of exactly 1, in one data row after
// another, need this log to start without the lines of the test before.
QString log()
{
    return LogManager::sharedInstance()->logText();
}

// Location 0's file for March 2007. It is the current month only while the test's clock stands in
// March; after a step into April it names a past month.
QString currentPath()
{
    return MonthFilePaths::pathForMonth(0, 2007, 3);
}

// Reads the file afresh and past the manager, so it shows what a restart would find and not what a
// manager still holds in memory. Where a save was asked for, call waitForSaves first, or the
// result may predate it.
MonthDictionary monthOnDisk(int location, int year, int month)
{
    return MonthFileReader::loadDictionary(MonthFilePaths::pathForMonth(location, year, month))
        .month;
}

// Gives the same empty array for an empty file and for one that cannot be opened, so a comparison
// with empty bytes does not prove that the file exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder is made first because opening a QFile for writing does not create missing
// directories. An existing file is truncated, and the bytes are flushed when the QFile is
// destroyed on return.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A clock that moves on by a step each time it is read, as a fast clock moves while a reading
// is being recorded.
class SteppingClock final : public Clock
{
public:
    // From start on, each reading of the clock moves it on by the step (0: it stands still).
    void set(double start, double by)
    {
        // now() adds the step before it returns, so starting one step back makes the first read
        // give exactly start. With start 23:59:50 and a step of 20, the reads give 23:59:50,
        // 00:00:10, 00:00:30.
        current = start - by;
        step = by;
    }
    double now() const override { return current += step; }
    // Timers armed on this clock do not fire, so time moves by reads alone and the test decides
    // when something is recorded.
    void arm(ClockTimer *) override {}
    void disarm(ClockTimer *) override {}

private:
    // Mutable because now() is const in the interface and yet has to move the time on.
    mutable double current = 0;
    double step = 0;
};

// Looks in the file's own folder for names such as 3_Nivo_Data.xml.corrupt- followed by anything.
// The names come back without their folder, so a caller that opens one has to put the folder in
// front again.
QStringList keptCopies(const QString &path)
{
    const QFileInfo info(path);
    return QDir(info.path())
        .entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files);
}

// Answers the corrupt-data question with a fixed answer and remembers what it was asked.
class RecordingHost final : public DataStoreHost
{
public:
    explicit RecordingHost(CorruptDataAnswer chosen) : answer(chosen) {}
    bool isLocationInUse(int) const override { return true; }
    QString currentConditions(int) const override { return {}; }
    CorruptDataAnswer askAboutCorruptData(int locationNumber, int month, int year) override
    {
        // Kept in the order location, month, year. The location number counts from 1, so a manager
        // built for location 0 asks about 1.
        asked.append({locationNumber, month, year});
        return answer;
    }
    void fatalStop(const QString &) override {}

    CorruptDataAnswer answer;
    QList<QList<int>> asked;
};
}   // namespace

// QtTest runs this after each test function and each data row, also when a check failed and
// returned early. The switch is static, so without the reset one failed test would make the saves
// of the tests after it fail too.
void tst_NivoDataManager::cleanup()
{
    MonthFileWriter::setFailBeforeRenameForTesting(false);
}

// Has an independent property list parser read the file, so that a mistake shared by this
// program's writer and reader cannot hide. The ampersand in the conditions also checks the
// escaping, since unescaped it would make the XML malformed.
void tst_NivoDataManager::monthFileReadsBackInPython()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 42));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(21.5f, 12.25f, 20.5f, 55, 1013.5f, 7.5f, 270, 0.5f,
                                   QStringLiteral("Fair & warm")),
                   {}, true);

    // With -c, sys.argv[1] is the first argument after the script, here the month file. The types
    // are checked inside Python because a JSON number no longer tells 4 from 4.0 once it is back
    // in Qt.
    const char *script = R"(
import json, plistlib, sys
with open(sys.argv[1], 'rb') as f:
    raw = f.read()
root = plistlib.loads(raw)
slot = root['sampleArray'][100]
print(json.dumps({
    'keys': list(root.keys()),
    'data_version': root['data_version'],
    'number_of_samples': root['number_of_samples'],
    'count': len(root['sampleArray']),
    'month_start_date': root['month_start_date'],
    'date_of_last_sample': root['date_of_last_sample'],
    'validation': slot['validation'],
    'validation_is_int': type(slot['validation']) is int,
    'temperature_C': slot['temperature_C'],
    'temperature_is_real': type(slot['temperature_C']) is float,
    'time_of_sample': slot['time_of_sample'],
    'conditions': slot.get('current_conditions'),
    'notes': slot.get('user_notes'),
    'before': root['sampleArray'][99]['validation'],
    'after': root['sampleArray'][101]['validation'],
}))
)";
    // The insert only hands the save to the worker; without this wait Python could open the file
    // before the reading is in it.
    manager.waitForSaves();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), currentPath()});
    QVERIFY(python.waitForFinished(30000));
    // An exception in the script, such as a parse error or a missing key, ends Python with a
    // non-zero code, so this line catches a malformed file before the values are compared.
    QCOMPARE(python.exitCode(), 0);
    const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    const QStringList keys = out.value(QStringLiteral("keys")).toVariant().toStringList();
    // The dictionary keeps the order in which the keys were read, so this checks their order in
    // the file as well as their names.
    QCOMPARE(keys, QStringList({"data_version", "date_of_last_sample", "month_start_date",
                                "number_of_samples", "sampleArray"}));
    QCOMPARE(out.value(QStringLiteral("data_version")).toInt(), 3);
    QCOMPARE(out.value(QStringLiteral("number_of_samples")).toInt(), 2976);
    QCOMPARE(out.value(QStringLiteral("count")).toInt(), 2976);
    // A month starts one second past local midnight in its header, not at midnight itself.
    QCOMPARE(out.value(QStringLiteral("month_start_date")).toDouble(),
             DataStoreTestProfile::local(2007, 3, 1, 0, 0, 1));
    QCOMPARE(out.value(QStringLiteral("date_of_last_sample")).toDouble(), profile.now());
    QCOMPARE(out.value(QStringLiteral("validation")).toInt(), 4);
    QVERIFY(out.value(QStringLiteral("validation_is_int")).toBool());
    QCOMPARE(out.value(QStringLiteral("temperature_C")).toDouble(), 21.5);
    QVERIFY(out.value(QStringLiteral("temperature_is_real")).toBool());
    // The reading is stamped by the program's clock.
    QCOMPARE(out.value(QStringLiteral("time_of_sample")).toDouble(), profile.now());
    QCOMPARE(out.value(QStringLiteral("conditions")).toString(), QStringLiteral("Fair & warm"));
    // A missing key becomes null in the JSON and an empty string here, so both an absent note and
    // an empty one pass.
    QCOMPARE(out.value(QStringLiteral("notes")).toString(), QString());
    // The slots on either side of slot 100 must stay at validation 0: one reading fills one slot.
    QCOMPARE(out.value(QStringLiteral("before")).toInt(), 0);
    QCOMPARE(out.value(QStringLiteral("after")).toInt(), 0);
}

void tst_NivoDataManager::synthesizedReadings()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    manager.insert_synth_data(true);
    manager.waitForSaves();
    QVERIFY(log().contains(QStringLiteral("Suspect data, no previous data, setting to defaults!")));
    const WeatherSample stored = monthOnDisk(0, 2007, 3).sampleAt(100);
    QCOMPARE(stored.validation, 1);
    QCOMPARE(stored.temperature_C, 10.0f);
    QCOMPARE(stored.pressure_mB, 1000.0f);
    QCOMPARE(stored.windspeed_kmh, 10.0f);
    QCOMPARE(stored.winddirection_degrees, 180.0f);
    QCOMPARE(stored.precipitation_mm, 0.0f);
    QCOMPARE(stored.time_of_sample, -1.0);
    QCOMPARE(stored.conditionsString(), QStringLiteral("N/A"));
    QCOMPARE(manager.getTIofLastSample(), profile.now());

    profile.setNow(profile.now() + 900);
    manager.insert(measuredReading(3, 1, 2, 80, 990, 20, 45, 0), {}, true);
    profile.setNow(profile.now() + 900);
    manager.insert_synth_data(true);
    QVERIFY(log().contains(QStringLiteral("Suspect data, using last known data!")));
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, 3.0f);
    QCOMPARE(manager.getSampleByIndex(0).pressure_mB, 990.0f);
    QCOMPARE(manager.getSampleByIndex(0).validation, 1);
    QCOMPARE(manager.currentValidation(), 1);
}

// Started again before this slot's reading: the stand-in carries the history's newest values,
// not the store's defaults.
void tst_NivoDataManager::synthesizedAfterARestartCarriesTheLastReading()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    {
        // The block destroys the first manager, so the second one has no memory of the reading and
        // must take it from the month file.
        NivoDataManager manager(0);
        manager.init();
        manager.insert(measuredReading(3, 1, 2, 80, 990, 20, 45, 0), {}, true);
        manager.waitForSaves();
    }
    profile.setNow(profile.now() + 900);
    NivoDataManager manager(0);
    manager.init();
    manager.insert_synth_data(true);
    QCOMPARE(manager.getSampleByIndex(0).validation, 1);
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, 3.0f);
    QCOMPARE(manager.getSampleByIndex(0).pressure_mB, 990.0f);
    QCOMPARE(manager.getSampleByIndex(0).winddirection_degrees, 45.0f);
}

// A second fetch in the quarter hour (or one after a restart) whose decoder failed leaves the
// slot's reading as it was, in memory and on disk.
void tst_NivoDataManager::synthesizedNeverReplacesAReadingOfItsSlot()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    {
        NivoDataManager manager(0);
        manager.init();
        manager.insert(
            measuredReading(3, 1, 2, 80, 990, 20, 45, 0, QStringLiteral("Mainly Clear")));
        profile.setNow(profile.now() + 60);
        manager.insert_synth_data(true);
        QCOMPARE(manager.getSampleByIndex(0).validation, 4);
        manager.waitForSaves();
    }
    // 01:06, the same slot for a third time, but now the reading is known to the new manager only
    // through the file.
    profile.setNow(profile.now() + 300);
    NivoDataManager manager(0);
    manager.init();
    manager.insert_synth_data(true);
    manager.waitForSaves();
    const WeatherSample stored = monthOnDisk(0, 2007, 3).sampleAt(100);
    QCOMPARE(stored.validation, 4);
    QCOMPARE(stored.conditionsString(), QStringLiteral("Mainly Clear"));
    QCOMPARE(stored.temperature_C, 3.0f);
    QCOMPARE(manager.getSampleByIndex(0).validation, 4);
    QVERIFY(log().contains(QStringLiteral("the reading already stored for this quarter hour")));
}

// A reading that lacks quantities says which it has in its month file, and after a restart the
// last measured value of each is the one of the reading that measured it.
void tst_NivoDataManager::partialReadingSaysWhatWasMeasured()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    const double first = profile.now();
    {
        NivoDataManager manager(0);
        manager.init();
        manager.insert(measuredReading(3, 1, 2, 80, 990, 20, 45, 0.5f));
        profile.setNow(profile.now() + 900);
        Reading partial = measuredReading(0, 0, 0, 0, 985, 0, 0, -1, QStringLiteral("Rain"));
        // These quantities are missing and their zeros must not be taken for measured values. The
        // wind direction is carried over: it may have a value, but it was not measured by this
        // reading either.
        partial.temperature.source = Reading::Source::Missing;
        partial.dewpoint.source = Reading::Source::Missing;
        partial.windspeed.source = Reading::Source::Missing;
        partial.winddirection.source = Reading::Source::CarriedOver;
        manager.insert(partial);
        manager.waitForSaves();
    }
    const MonthDictionary month = monthOnDisk(0, 2007, 3);
    const QString received = QLatin1String(Reading::receivedKey);
    // The complete reading carries no such key, while the partial one in slot 101 carries a mask
    // with the pressure bit alone. A reader must therefore not take a missing key to mean that
    // nothing was measured.
    QVERIFY(!month.sampleArray.at(100).contains(received));
    QCOMPARE(month.sampleArray.at(101).value(received).toInt(), int(Reading::PressureBit));
    QCOMPARE(month.sampleAt(101).validation, 4);
    QVERIFY(month.sampleAt(101).precipitation_mm > 0);   // estimated from "Rain", not measured

    profile.setNow(profile.now() + 900);
    NivoDataManager manager(0);
    manager.init();
    // Each quantity is looked up on its own: temperature comes from slot 100 with that reading's
    // time, pressure from slot 101, 900 seconds later. Precipitation stays 0.5, as the amount
    // estimated from "Rain" must not pass for a measurement.
    const Reading &last = manager.lastMeasured();
    QVERIFY(last.temperature.measured());
    QCOMPARE(last.temperature.value, 3.0f);
    QCOMPARE(last.temperature.at, first);
    QCOMPARE(last.pressure.value, 985.0f);
    QCOMPARE(last.pressure.at, first + 900);
    QCOMPARE(last.precipitation.value, 0.5f);
    QCOMPARE(last.winddirection.value, 45.0f);

    // Two days on, nothing measured is recent enough to stand in for a missing value.
    profile.setNow(first + 3 * 86400);
    NivoDataManager later(0);
    later.init();
    // The clock is at 5 March 01:00. The readings are still in the file, but init leaves these
    // quantities unknown because of their age.
    QVERIFY(!later.lastMeasured().temperature.known());
    QVERIFY(!later.lastMeasured().pressure.known());
}

void tst_NivoDataManager::failedSaveKeepsTheMonthDirty()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    // Lets the new month's first save finish before saves are made to fail, so the disk holds an
    // empty March for the check of slot 100 below.
    manager.waitForSaves();

    MonthFileWriter::setFailBeforeRenameForTesting(true);
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, true);
    manager.waitForSaves();
    QVERIFY(log().contains(QStringLiteral("***ERROR*** Couldn't write data to disk. Path was:")));
    QVERIFY(manager.isDirty());
    // The write stops before the new file replaces the old one, so the old month is still readable
    // and its slot 100 still empty, while memory already has the 21 degrees.
    QCOMPARE(monthOnDisk(0, 2007, 3).sampleAt(100).validation, 0);
    QCOMPARE(manager.getSampleByIndex(0).temperature_C, 21.0f);

    MonthFileWriter::setFailBeforeRenameForTesting(false);
    // No new reading is needed for the retry: the month is still dirty, so asking for a save again
    // is enough to write it.
    manager.saveDataSet();
    manager.waitForSaves();
    QVERIFY(!manager.isDirty());
    QCOMPARE(monthOnDisk(0, 2007, 3).sampleAt(100).temperature_C, 21.0f);
}

// The readings fall in March slots 2973 and 2974 and April slots 0 and 1; March's last slot, 2975,
// gets none and is filled as a gap. March must stay queued for saving after April has become the
// current month.
void tst_NivoDataManager::failedSaveAtAMonthChangeIsWrittenLater()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 31, 23, 25));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(8, 5, 8, 40, 1012, 3, 90, 0), {}, true);
    manager.waitForSaves();   // the seam below fails the saves written from then on

    // March's last reading and the gap filled across the month change are never saved here.
    MonthFileWriter::setFailBeforeRenameForTesting(true);
    profile.setNow(DataStoreTestProfile::local(2007, 3, 31, 23, 40));
    manager.insert(measuredReading(9, 5, 9, 40, 1012, 3, 90, 0), {}, true);
    profile.setNow(DataStoreTestProfile::local(2007, 4, 1, 0, 10));
    manager.insert(measuredReading(10, 5, 10, 40, 1012, 3, 90, 0), {}, true);
    manager.waitForSaves();
    QVERIFY(manager.hasUnsavedMonths());
    // Only the two inserted readings count, not the filled slot between them. Counting back from
    // April slot 0, index 1 is that filled slot and index 2 is the 9 degrees of 23:40.
    QCOMPARE(manager.unsavedReadingCount(), 2);
    QCOMPARE(manager.getSampleByIndex(1).validation, 1);
    QCOMPARE(manager.getSampleByIndex(2).temperature_C, 9.0f);
    QCOMPARE(manager.getSampleByIndex(2).validation, 4);

    MonthFileWriter::setFailBeforeRenameForTesting(false);
    profile.setNow(DataStoreTestProfile::local(2007, 4, 1, 0, 25));
    // One insert in April with saves working again must write both months, the waiting March as
    // well as the current one.
    manager.insert(measuredReading(11, 5, 11, 40, 1012, 3, 90, 0), {}, true);
    manager.waitForSaves();
    QVERIFY(!manager.hasUnsavedMonths());
    QCOMPARE(manager.unsavedReadingCount(), 0);
    // Thirty full days, 23 hours and three quarters: 2880 + 92 + 3 = 2975, the last slot of a
    // 31-day month.
    const int lastSlot = 30 * 96 + 23 * 4 + 3;
    const MonthDictionary march = monthOnDisk(0, 2007, 3);
    QCOMPARE(march.sampleAt(lastSlot - 2).temperature_C, 8.0f);
    QCOMPARE(march.sampleAt(lastSlot - 1).temperature_C, 9.0f);
    QCOMPARE(march.sampleAt(lastSlot).validation, 1);
    QCOMPARE(monthOnDisk(0, 2007, 4).sampleAt(0).temperature_C, 10.0f);
    QCOMPARE(monthOnDisk(0, 2007, 4).sampleAt(1).temperature_C, 11.0f);
}

// The outcome comes back through the event loop, as in the running program.
void tst_NivoDataManager::failedSaveIsReportedFromTheWorker()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    // Clears away the save made by init, so that the failure reported below can come only from the
    // insert.
    manager.waitForSaves();

    MonthFileWriter::setFailBeforeRenameForTesting(true);
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, true);
    // Unlike waitForSaves, this keeps the event loop running until the text appears, so it passes
    // only if the worker's result is delivered there. The 30 seconds are a limit, not a delay.
    QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Reason: replace: stopped for a test.")),
                             30000);
    QVERIFY(manager.isDirty());
    QCOMPARE(manager.unsavedReadingCount(), 1);

    MonthFileWriter::setFailBeforeRenameForTesting(false);
    manager.saveDataSet();
    QTRY_VERIFY_WITH_TIMEOUT(!manager.isDirty(), 30000);
    QCOMPARE(manager.unsavedReadingCount(), 0);
    // After a failure the first save that works is logged as well, so the log shows that the
    // problem has ended.
    QVERIFY(log().contains(QStringLiteral("Saved ") + currentPath() +
                           QStringLiteral(" after the earlier failures.")));
    QCOMPARE(monthOnDisk(0, 2007, 3).sampleAt(100).temperature_C, 21.0f);
}

// The worker writes the month as it was when the save was asked for; what came after stays to
// be saved.
void tst_NivoDataManager::readingDuringASaveStaysUnsaved()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, true);
    profile.setNow(profile.now() + 900);
    // The last argument is false, so this reading for slot 101 enters memory without asking for a
    // save. Only the month as it stood with slot 100 is on its way to disk.
    manager.insert(measuredReading(22, 5, 22, 40, 1012, 3, 90, 0), {}, false);
    manager.waitForSaves();
    // Finishing the first save must not mark the month clean, or the reading in slot 101 would
    // never be written.
    QVERIFY(manager.isDirty());
    QCOMPARE(manager.unsavedReadingCount(), 1);
    QCOMPARE(monthOnDisk(0, 2007, 3).sampleAt(100).temperature_C, 21.0f);
    QCOMPARE(monthOnDisk(0, 2007, 3).sampleAt(101).validation, 0);

    manager.saveDataSet();
    manager.waitForSaves();
    QVERIFY(!manager.isDirty());
    QCOMPARE(manager.unsavedReadingCount(), 0);
    QCOMPARE(monthOnDisk(0, 2007, 3).sampleAt(101).temperature_C, 22.0f);
}

// The current month has to be writable, so a file that cannot be parsed is set aside under another
// name and the month starts again with all 2976 slots. The old bytes stay available for a rescue
// by hand.
void tst_NivoDataManager::rejectedCurrentMonthIsKeptBeside()
{
    DataStoreTestProfile profile;
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>sampleArray</key>");
    QVERIFY(writeBytes(currentPath(), garbage));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, true);

    manager.waitForSaves();
    const QStringList kept = keptCopies(currentPath());
    QCOMPARE(kept.size(), 1);
    QFile copy(QFileInfo(currentPath()).path() + QLatin1Char('/') + kept.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), garbage);
    const MonthDictionary month = monthOnDisk(0, 2007, 3);
    QCOMPARE(month.number_of_samples(), 2976);
    QCOMPARE(month.sampleAt(100).temperature_C, 21.0f);
}

// Nothing needs to be written to a past month, so its unreadable file is neither renamed nor
// replaced. It must not cut off the history before it either.
void tst_NivoDataManager::rejectedOlderMonthIsLeftAlone()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 1));
    const QString february = MonthFilePaths::pathForMonth(0, 2007, 2);
    const QByteArray garbage("not a property list");
    QVERIFY(writeBytes(february, garbage));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 99));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    // Shows that the first way of building the cache gave up on the bad file and the second took
    // over, so the indices below come from that fallback.
    QVERIFY(log().contains(QStringLiteral("sampleCacheInit2 failed, running sampleCacheInit")));
    // The unreadable month reads as never recorded; January before it is still there.
    QCOMPARE(manager.getOldestIndex(), quint32(101 + 28 * 96 + 31 * 96));
    QCOMPARE(manager.getSampleByIndex(101).validation, 0);
    // Index 100 is March slot 0, 101 is February's last slot, and 2688 further back is January's
    // last slot, 2975, whose marked temperature is its own slot number.
    const WeatherSample january = manager.getSampleByIndex(101 + 28 * 96);
    QCOMPARE(january.validation, 4);
    QCOMPARE(january.dewpoint_C, 1.0f);
    QCOMPARE(january.temperature_C, float(31 * 96 - 1));
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, true);

    QFile file(february);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);
    QVERIFY(keptCopies(february).isEmpty());
    QVERIFY(keptCopies(currentPath()).isEmpty());
}

// Crosses recording and read-only starts with both settings for the cache build, since each
// combination has to give the same indices.
void tst_NivoDataManager::missingMonthsHideNoOlderHistory_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("threads");
    QTest::newRow("recording, months read ahead") << false << 0;
    QTest::newRow("recording, one thread") << false << 1;
    QTest::newRow("read only, months read ahead") << true << 0;
    QTest::newRow("read only, one thread") << true << 1;
}

void tst_NivoDataManager::missingMonthsHideNoOlderHistory()
{
    QFETCH(bool, readOnly);
    QFETCH(int, threads);
    DataStoreTestProfile profile;
    // Off from July 2006 on, with no folder for 2007; a month missing in 2005 too.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2005, 10));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2005, 12));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2006, 6));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    // Has to be set before init, which builds the cache.
    manager.setCacheBuildThreads(threads);
    if (readOnly)
        manager.initLocationReadOnly();
    else
        manager.init();

    // The indices count every calendar slot back from now (slot 100 of March 2007).
    const auto indexOf = [](int year, int month, int slot) {
        // Index 100 is slot 0 of March 2007. Adding the length of every month from February back
        // to the wanted one reaches that month's slot 0, and a later slot lies that much nearer.
        // February 2007 slot 2687 gives 100 + 2688 - 2687 = 101.
        int index = 100;
        for (int key = 2007 * 12 + 1; key >= year * 12 + month - 1; --key)
            index += MonthFilePaths::daysInMonth(key / 12, key % 12 + 1) * 96;
        return index - slot;
    };
    const struct
    {
        // The picks include a month's last slot (June: 30 × 96 - 1 = 2879), first slots and one in
        // the middle, so an index wrong by one or by a whole month shows up.
        int year, month, slot;
    } marks[] = {{2006, 6, 2879}, {2006, 6, 0}, {2005, 12, 1000}, {2005, 10, 0}};
    for (const auto &mark : marks) {
        const int index = indexOf(mark.year, mark.month, mark.slot);
        const WeatherSample sample = manager.getSampleByIndex(index);
        QCOMPARE(sample.validation, 4);
        // A marked sample carries its slot, month and year in three quantities, so a sample
        // fetched from the wrong place tells where it came from.
        QCOMPARE(sample.temperature_C, float(mark.slot));
        QCOMPARE(sample.dewpoint_C, float(mark.month));
        QCOMPARE(sample.windspeed_kmh, float(mark.year - 2000));
    }
    // Months without a file still take up their slots and read as never recorded; skipping them
    // would move all older samples to later dates.
    QCOMPARE(manager.getSampleByIndex(indexOf(2006, 7, 0)).validation, 0);
    QCOMPARE(manager.getSampleByIndex(indexOf(2005, 11, 0)).validation, 0);
    QCOMPARE(manager.getOldestIndex(), quint32(indexOf(2005, 10, 0) + 1));
}

void tst_NivoDataManager::unreadablePastMonthIsNamedOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("asked");   // times the corrupt-data question is put
    QTest::newRow("not a property list") << QByteArray("not a property list") << 0;
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<plist version=\"1.0\"><dict><key>data_version")
                               << 0;
    // An empty file is the one case here that also raises the corrupt-data question; the two
    // unparsable ones are just skipped.
    QTest::newRow("empty") << QByteArray() << 1;
}

void tst_NivoDataManager::unreadablePastMonthIsNamedOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, asked);
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 1));
    const QString february = MonthFilePaths::pathForMonth(0, 2007, 2);
    QVERIFY(writeBytes(february, bytes));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 99));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    // A gap (the cache is built again after it is filled) and a restart: still one line.
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, true);
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 45));
    manager.insert(measuredReading(22, 5, 22, 40, 1012, 3, 90, 0), {}, true);
    // Builds the cache once more in the same manager, in place of a restart, and meets the bad
    // February again.
    manager.initLocation();

    QCOMPARE(log().count(QStringLiteral("Skipped the unreadable month file ") + february +
                         QStringLiteral(" and left it as it is")),
             1);
    // The first count pins down the path and the wording, this one makes sure that no other file
    // was reported.
    QCOMPARE(log().count(QStringLiteral("Skipped the unreadable month file")), 1);
    QCOMPARE(log().count(QStringLiteral("Nivo - Corrupt Data Problem")), asked);
    QCOMPARE(readAll(february), bytes);
    QVERIFY(keptCopies(february).isEmpty());
    // The readings are at 01:00 and 01:45, slots 100 and 103, so index 3 is the first of them.
    // Slots 101 and 102 were filled in between.
    QCOMPARE(manager.value(SelectorTemperature, 3), 21.0f);
}

void tst_NivoDataManager::headerDisagreesWithPath_data()
{
    QTest::addColumn<QVariant>("start");   // month_start_date of the March 2007 file
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("logged");   // what the log says about it; empty: nothing
    const double march = DataStoreTestProfile::local(2007, 3, 1, 0, 0, 1);
    QTest::newRow("agrees") << QVariant(march) << 2976 << QString();
    // 05:00:01 on 1 March still lies in the right month, so the header counts as agreeing and its
    // odd hour is kept.
    QTest::newRow("written five hours west, still March here")
        << QVariant(march + 5 * 3600.0) << 2976 << QString();
    QTest::newRow("February's date")
        << QVariant(DataStoreTestProfile::local(2007, 2, 1, 0, 0, 1)) << 2976
        << QStringLiteral("its month_start_date is 2007-02-01");
    // One second past midnight less five hours is 19:00:01 on 28 February, so a shift of hours is
    // enough to name the wrong month.
    QTest::newRow("written five hours east")
        << QVariant(march - 5 * 3600.0) << 2976
        << QStringLiteral("its month_start_date is 2007-02-28");
    QTest::newRow("the reference date")
        << QVariant(0.0) << 2976 << QStringLiteral("its month_start_date is 2001-01-01");
    QTest::newRow("a string") << QVariant(QStringLiteral("2007-03-01")) << 2976
                              << QStringLiteral("its month_start_date is not a date");
    // 2880 samples are 30 days, a day less than March has. The date is right here, so the length
    // has to be checked separately.
    QTest::newRow("a short month")
        << QVariant(march) << 2880 << QStringLiteral("it holds 2880 of the month's 2976 samples");
}

// The path names the month: a header that says otherwise is reported once and corrected, and
// never decides where a save goes.
void tst_NivoDataManager::headerDisagreesWithPath()
{
    QFETCH(QVariant, start);
    QFETCH(int, samples);
    QFETCH(QString, logged);
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2));
    const QString february = MonthFilePaths::pathForMonth(0, 2007, 2);
    const QByteArray februaryBefore = readAll(february);

    MonthDictionary march = MonthDictionary::newMonth(start.toDouble(), start.toDouble(), 31);
    march.sampleArray.resize(samples);
    march.sampleArray[5] = DataStoreTestProfile::marked(2007, 3, 5);
    QByteArray xml = MonthFileWriter::toXml(march);
    // The writer puts out a number, so the string has to be patched in as text. The check that the
    // pattern matches comes first because replace would otherwise change nothing and the row would
    // test an ordinary number.
    if (start.typeId() == QMetaType::QString) {
        const QRegularExpression real(
            QStringLiteral("(<key>month_start_date</key>\\s*)<real>[^<]*</real>"));
        const QString text = QString::fromUtf8(xml);
        QVERIFY(text.contains(real));
        xml = QString(text)
                  .replace(real, QStringLiteral("\\1<string>%1</string>").arg(start.toString()))
                  .toUtf8();
    }
    QVERIFY(writeBytes(currentPath(), xml));

    // 31 March 01:00 is slot 2884, past the end of a short month.
    const double first = DataStoreTestProfile::local(2007, 3, 31, 1, 0, 30);
    profile.setNow(first);
    NivoDataManager manager(0);
    manager.init();
    for (int i = 0; i < 3; ++i) {
        profile.setNow(first + 900.0 * i);
        manager.insert(measuredReading(float(i + 1), 5, 1, 40, 1012, 3, 90, 0), {}, true);
    }

    manager.waitForSaves();
    // In two rows the header names February; comparing the whole file proves that no March save
    // was sent there.
    QCOMPARE(readAll(february), februaryBefore);
    QCOMPARE(QDir(manager.getCorePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"2007"}));
    QCOMPARE(QDir(manager.getCorePath() + QStringLiteral("/2007")).entryList(QDir::Files),
             QStringList({"2_Nivo_Data.xml", "3_Nivo_Data.xml"}));
    const MonthDictionary stored = monthOnDisk(0, 2007, 3);
    QCOMPARE(stored.number_of_samples(), 2976);
    // The mark written before the repair is still in its slot, so correcting the header or the
    // length does not throw the stored samples away.
    QCOMPARE(stored.sampleAt(5).temperature_C, 5.0f);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(stored.sampleAt(2884 + i).validation, 4);
        QCOMPARE(stored.sampleAt(2884 + i).temperature_C, float(i + 1));
    }
    const QDate startDay = NivoTime::toDateTime(stored.month_start_date).date();
    QCOMPARE(startDay.year(), 2007);
    QCOMPARE(startDay.month(), 3);

    const int reports = log().count(QStringLiteral("does not agree with its path"));
    if (logged.isEmpty()) {
        QCOMPARE(reports, 0);
        // A start date inside March is left as it was, to the second.
        QCOMPARE(stored.month_start_date, start.toDouble());
    } else {
        // One report in spite of three saves, and the wrong date is replaced by the first second
        // of March.
        QCOMPARE(reports, 1);
        QVERIFY2(log().contains(currentPath() + QStringLiteral(" does not agree with its path: ") +
                                logged),
                 qPrintable(log()));
        QCOMPARE(stored.month_start_date, DataStoreTestProfile::local(2007, 3, 1, 0, 0, 1));
    }
}

// The clock moves on while a reading is recorded (a fast clock, a slow disk) and a month begins
// meanwhile: the reading keeps the time it was taken at, and the gaps on both sides of the
// month change are filled.
void tst_NivoDataManager::monthBeginsDuringAReading()
{
    DataStoreTestProfile profile;
    // 30 × 96 + 95 = 2975, the slot from 23:45 to midnight on 31 March. The file holds a mark in
    // slot 2972, so 2973 and 2974 are the gap before the reading.
    const int lastSlot = 30 * 96 + 95;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, lastSlot - 3));
    // A copy of March's first slot, to be compared at the end.
    const QByteArray marchSlotZero =
        QJsonDocument::fromVariant(monthOnDisk(0, 2007, 3).sampleArray.at(0)).toJson();
    SteppingClock clock;
    clock.set(DataStoreTestProfile::local(2007, 3, 31, 23, 20), 0);
    NivoDataManager manager(0, &clock);
    manager.init();

    const double taken = DataStoreTestProfile::local(2007, 3, 31, 23, 59, 50);
    // The first read gives 23:59:50 and the next 00:00:10 in April. A manager that read the clock
    // again for the slot or the month would put the reading in the wrong place.
    clock.set(taken, 20.0);
    manager.insert(measuredReading(30, 5, 30, 40, 1012, 3, 90, 0), {}, true);
    // The same across a quarter hour: 00:29:50 is April slot 1, the next read is already in slot
    // 2. Slot 0 had no reading and has to be filled.
    clock.set(DataStoreTestProfile::local(2007, 4, 1, 0, 29, 50), 20.0);
    manager.insert(measuredReading(40, 5, 40, 40, 1012, 3, 90, 0), {}, true);

    manager.waitForSaves();
    const MonthDictionary march = monthOnDisk(0, 2007, 3);
    QCOMPARE(march.sampleAt(lastSlot).validation, 4);
    QCOMPARE(march.sampleAt(lastSlot).temperature_C, 30.0f);
    QCOMPARE(march.sampleAt(lastSlot).time_of_sample, taken);
    QCOMPARE(march.sampleAt(lastSlot - 1).validation, 1);
    QCOMPARE(march.sampleAt(lastSlot - 2).validation, 1);
    // March slot 0 is where the reading would land if the slot came from the second read,
    // 00:00:10, and the month from the first.
    QCOMPARE(QJsonDocument::fromVariant(march.sampleArray.at(0)).toJson(), marchSlotZero);
    const MonthDictionary april = monthOnDisk(0, 2007, 4);
    QCOMPARE(april.sampleAt(0).validation, 1);
    QCOMPARE(april.sampleAt(1).validation, 4);
    QCOMPARE(april.sampleAt(1).temperature_C, 40.0f);
    // Slot 2 belongs to the later reads of the clock, so a sample here would mean that one of them
    // was used.
    QCOMPARE(april.sampleAt(2).validation, 0);
    // Index 0 is April slot 1, index 2 is March 2975 and index 5 is March 2972, the mark. None of
    // them may be empty, on either side of the month change.
    for (int index = 0; index <= 5; ++index)
        QVERIFY2(manager.isEntryValid(index) != 0, qPrintable(QString::number(index)));
    QCOMPARE(manager.value(SelectorTemperature, 0), 40.0f);
    QCOMPARE(manager.value(SelectorTemperature, 2), 30.0f);
}

// A directory where the month file should be: the reason is logged once, the readings stay in
// memory and are counted, and the next save that works writes them all.
void tst_NivoDataManager::unwritableMonthIsReportedOnce()
{
    DataStoreTestProfile profile;
    // Makes a folder with the month file's name, so the real open fails and the test switch is not
    // needed.
    QVERIFY(QDir().mkpath(currentPath()));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    for (int i = 0; i < 3; ++i) {
        manager.insert(measuredReading(float(20 + i), 5, 20, 40, 1012, 3, 90, 0), {}, true);
        profile.setNow(profile.now() + 900);
    }

    manager.waitForSaves();
    QCOMPARE(log().count(QStringLiteral("***ERROR*** Couldn't write data to disk. Path was:")), 1);
    QCOMPARE(log().count(QStringLiteral("Reason: open: Filename refers to a directory.")), 1);
    QCOMPARE(manager.unsavedReadingCount(), 3);
    QVERIFY(manager.isDirty());
    // The clock has moved on to slot 103, but index 0 is still slot 102, the last one recorded, so
    // index 1 is slot 101 with 21 degrees.
    QCOMPARE(manager.value(SelectorTemperature, 1), 21.0f);

    // With the folder gone, the next insert goes to slot 103 and its save has to write the three
    // waiting readings too: 20 to 23 degrees in slots 100 to 103.
    QVERIFY(QDir(currentPath()).removeRecursively());
    manager.insert(measuredReading(23, 5, 20, 40, 1012, 3, 90, 0), {}, true);
    manager.waitForSaves();
    QCOMPARE(manager.unsavedReadingCount(), 0);
    QVERIFY(!manager.isDirty());
    QVERIFY(log().contains(QStringLiteral("Saved ") + currentPath() +
                           QStringLiteral(" after the earlier failures.")));
    const MonthDictionary month = monthOnDisk(0, 2007, 3);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(month.sampleAt(100 + i).temperature_C, float(20 + i));
}

// With no host to ask, the problem goes to the log and the manager goes on as if the answer were
// Replace. Only the current month is replaced on disk; the empty February stays as it is.
void tst_NivoDataManager::emptyMonthHeadless()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 1));
    const QString february = MonthFilePaths::pathForMonth(0, 2007, 2);
    QVERIFY(writeBytes(february, QByteArray()));
    QVERIFY(writeBytes(currentPath(), QByteArray()));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();

    // The text uses the location number counted from 1 and the date as month/year, here for the
    // current month.
    QVERIFY(log().contains(
        QStringLiteral("Nivo - Corrupt Data Problem: Nivo has detected a problem with the "
                       "weather data for location 1, date = 3/2007.")));
    manager.waitForSaves();
    // Replace: the current month starts again, its empty file kept beside it.
    QCOMPARE(keptCopies(currentPath()).size(), 1);
    QCOMPARE(monthOnDisk(0, 2007, 3).number_of_samples(), 2976);
    QCOMPARE(QFileInfo(february).size(), 0);
    QVERIFY(keptCopies(february).isEmpty());
}

void tst_NivoDataManager::emptyMonthAsksTheHost_data()
{
    QTest::addColumn<bool>("quit");
    QTest::newRow("replace") << false;
    QTest::newRow("quit") << true;
}

void tst_NivoDataManager::emptyMonthAsksTheHost()
{
    QFETCH(bool, quit);
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 99));
    // Taken before the manager runs, so that the Quit row can show that March did not change by a
    // byte.
    const QByteArray march = readBytes(currentPath());
    const QString february = MonthFilePaths::pathForMonth(0, 2007, 2);
    QVERIFY(writeBytes(february, QByteArray()));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    // Declared before the manager, which is given its address, and therefore destroyed after it.
    RecordingHost host(quit ? DataStoreHost::CorruptDataAnswer::Quit
                            : DataStoreHost::CorruptDataAnswer::Replace);
    NivoDataManager manager(0, nullptr, &host);
    manager.init();

    // Asked once and about February alone; March has content and raises no question.
    QCOMPARE(host.asked, QList<QList<int>>({{1, 2, 2007}}));
    QCOMPARE(QFileInfo(february).size(), 0);
    QCOMPARE(manager.isHalted(), quit);
    if (quit) {
        // The person restores the files from a back-up: nothing may be written meanwhile.
        manager.insert_synth_data(true);
        QCOMPARE(readBytes(currentPath()), march);
    } else {
        // February, replaced by nothing, reads as never recorded: the oldest month on disk.
        QCOMPARE(manager.getOldestIndex(), quint32(101 + 28 * 96));
        QCOMPARE(manager.isEntryValid(101), 0);
        QCOMPARE(manager.value(SelectorTemperature, 1), 99.0f);
    }
}

// A location switched off in the settings must not leave a folder behind, neither from init nor
// from a later question for a sample. The settings number locations from 1, so manager 1 goes by
// Location2InUse.
void tst_NivoDataManager::locationNotInUseTouchesNoDisk()
{
    DataStoreTestProfile profile;
    SettingsStore::sharedInstance()->setBool(false, QStringLiteral("Location2InUse"));
    NivoDataManager manager(1);
    manager.init();
    QVERIFY(!manager.isCacheBuilt());
    QVERIFY(!QFileInfo::exists(profile.dataDir()));
    // Asking for a sample gives one with validation 8, distinct from the 0 of an empty slot. The
    // folder is checked again afterwards because the question itself could have started a load
    // that creates it.
    QCOMPARE(manager.getSampleByIndex(0).validation, 8);
    QVERIFY(!QFileInfo::exists(profile.dataDir()));
}

// Two readings are left unsaved on purpose, so that the erase has to drop data in memory as well
// as the files of 2006 and 2007.
void tst_NivoDataManager::eraseThenCreate()
{
    DataStoreTestProfile profile;
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2006, 5));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, false);
    profile.setNow(profile.now() + 900);
    manager.insert(measuredReading(22, 5, 22, 40, 1012, 3, 90, 0), {}, false);
    QVERIFY(manager.isDirty());

    QVERIFY(manager.eraseLocation());
    QVERIFY(!QFileInfo::exists(manager.getCorePath()));
    manager.createLocation();
    manager.initLocation();
    manager.waitForSaves();
    // The folder of 2006 is gone and the new location starts with the current month's file alone.
    QCOMPARE(QDir(manager.getCorePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"2007"}));
    QCOMPARE(QDir(manager.getCorePath() + QStringLiteral("/2007")).entryList(QDir::Files),
             QStringList({"3_Nivo_Data.xml"}));
    const MonthDictionary month = monthOnDisk(0, 2007, 3);
    QCOMPARE(month.number_of_samples(), 2976);
    // Every slot is empty, so neither unsaved reading found its way into the new file.
    for (qsizetype slot = 0; slot < month.number_of_samples(); ++slot)
        QCOMPARE(month.sampleAt(slot).validation, 0);
}

// A save still with the worker belongs to the erased data: it must not bring the files back.
void tst_NivoDataManager::eraseDuringASaveLeavesNothing()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0));
    NivoDataManager manager(0);
    manager.init();
    for (int i = 0; i < 3; ++i) {
        manager.insert(measuredReading(21, 5, 21, 40, 1012, 3, 90, 0), {}, true);
        profile.setNow(profile.now() + 900);
    }
    // Erasing comes without a wait before it, so saves may still be queued or running. The wait
    // after it gives any of them the time to finish before the folder is looked for.
    QVERIFY(manager.eraseLocation());
    manager.waitForSaves();
    QVERIFY(!QFileInfo::exists(manager.getCorePath()));
    QVERIFY(!manager.hasUnsavedMonths());
    QCOMPARE(manager.unsavedReadingCount(), 0);
}

// The hour-ago slot lies four before the clock's slot, whatever was recorded last. Slots 96 and 99
// are filled and 97 is left empty, so one step of the clock turns a valid answer into none.
void tst_NivoDataManager::oneHourAgo()
{
    DataStoreTestProfile profile;
    QMap<int, QVariantMap> samples;
    samples.insert(96, DataStoreTestProfile::marked(2007, 3, 96));
    samples.insert(99, DataStoreTestProfile::marked(2007, 3, 99));
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(100, 3, 100, 40, 1012, 3, 90, 0), {}, true);

    QVERIFY(manager.isDataValid1HourAgo());
    QCOMPARE(manager.valueHourAgo(SelectorTemperature), 96.0f);
    QCOMPARE(manager.valueHourAgo(SelectorDewpoint), 3.0f);
    QCOMPARE(manager.valueHourAgo(SelectorRH), 50.0f);
    // 100 degrees now less the 96 of slot 96.
    QCOMPARE(manager.changeOverHour(SelectorTemperature), 4.0f);
    // A change of wind direction gives this fixed negative value, although both directions may be
    // known. It differs in sign from the value for missing data below, so callers must test for
    // both before they use the result.
    QCOMPARE(manager.changeOverHour(SelectorWinddirection), -10000000.0f);

    // Later in the same slot the hour-ago slot stays the same.
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 14, 50));
    QCOMPARE(manager.valueHourAgo(SelectorTemperature), 96.0f);
    // The next slot: an hour ago is slot 97, which is empty.
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 15, 10));
    QVERIFY(!manager.isDataValid1HourAgo());
    // No reading was added, the clock alone moved to slot 101. With slot 97 empty there is nothing
    // to subtract, and the large positive value says so.
    QCOMPARE(manager.changeOverHour(SelectorTemperature), 10000000.0f);
}

// A picture belongs to the slot that is newest when it is inserted, so its index grows by one when
// the next reading arrives.
void tst_NivoDataManager::images()
{
    DataStoreTestProfile profile;
    profile.setNow(DataStoreTestProfile::local(2007, 3, 3, 12, 0, 30));
    NivoDataManager manager(0);
    manager.init();
    manager.insert(measuredReading(1, 1, 1, 40, 1012, 3, 90, 0), {}, true);
    // 10000 is the answer when no picture has been found.
    QCOMPARE(manager.getLastImageIndex(), 10000);

    const QByteArray picture("\xff\xd8 a picture");
    manager.insertImage(picture);
    QCOMPARE(manager.getPictureDataByIndex(0), picture);
    QCOMPARE(manager.getLastImageIndex(), 0);
    profile.setNow(profile.now() + 900);
    manager.insert(measuredReading(2, 1, 2, 40, 1012, 3, 90, 0), {}, true);
    QCOMPARE(manager.getLastImageIndex(), 1);
    // With true the search goes back to an older slot that has a picture, with false it looks at
    // the given slot alone, which has none.
    QCOMPARE(manager.getPictureDataByIndex(0, true), picture);
    QVERIFY(manager.getPictureDataByIndex(0, false).isEmpty());
    QVERIFY(!manager.wouldImageSearchLoadMonth(0));
    // 3 March 12:15 is slot 2 × 96 + 49 = 241, so index 241 is March slot 0 and index 300 lies in
    // February, which would have to be loaded. The answer lets a caller know this before it
    // searches.
    QVERIFY(manager.wouldImageSearchLoadMonth(300));
}

// Generating test data overwrites real files for 2001 to 2004 and changes the location's settings,
// so both are checked, together with a month outside those years that has to survive.
void tst_NivoDataManager::debugArchive()
{
    DataStoreTestProfile profile;
    SettingsStore::sharedInstance()->setBool(false, QStringLiteral("Location3InUse"));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(2, 2005, 1));
    // June 2003 lies within the generated years and January 2005 outside them. Both get marks
    // first, so overwritten and kept files can be told apart.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(2, 2003, 6));
    NivoDataManager manager(2);
    manager.generateDebugArchive();

    SettingsStore *settings = SettingsStore::sharedInstance();
    QVERIFY(settings->boolForKey(QStringLiteral("Location3InUse")));
    QCOMPARE(settings->stringForKey(QStringLiteral("Location3")),
             QStringLiteral("Debug Location 3"));
    QCOMPARE(settings->stringForKey(QStringLiteral("Location3_URL")), QStringLiteral("No URL"));
    QCOMPARE(settings->stringForKey(QStringLiteral("Location3decoderName")),
             QStringLiteral("No Decoder"));
    QVERIFY(log().contains(QStringLiteral("Created test data for year 2004, location 3")));
    for (int year = 2001; year <= 2004; ++year)
        QCOMPARE(QDir(MonthFilePaths::getCorePath(2) + QLatin1Char('/') + QString::number(year))
                     .entryList(QDir::Files)
                     .size(),
                 12);
    const MonthDictionary replaced = monthOnDisk(2, 2003, 6);
    // June has 30 × 96 = 2880 samples. Slot 5 carried a marked temperature of 5, so 0 shows that
    // the file was replaced, while January 2005 below still has its 5.
    QCOMPARE(replaced.number_of_samples(), 2880);
    QCOMPARE(replaced.sampleAt(5).validation, 4);
    QCOMPARE(replaced.sampleAt(5).temperature_C, 0.0f);
    QCOMPARE(monthOnDisk(2, 2005, 1).sampleAt(5).temperature_C, 5.0f);
}

// Starts a core application without a GUI, which still gives the tests the event loop that saves
// report through. The moc file has to be included here because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_NivoDataManager)
#include "tst_NivoDataManager.moc"
