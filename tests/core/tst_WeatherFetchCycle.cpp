/*
 * Drives complete weather fetch cycles through small decoder scripts in a temporary set-up and
 * checks what ends up in the stores, the log, the speech and the web picture. Most tests first
 * write settings and decoders, then call start(), attach signal spies and wait for cycleFinished
 * while the manual clock moves. Places are numbered 1 to 3 in the settings but 0 to 2 in the
 * controller, and a step number is the place index times three plus the decoder index. A stored
 * slot with validation 4 holds a real reading, while 1 marks a synthesized sample. Settings, log
 * and speech are shared singletons, so the fixture is rebuilt for each test row.
 */
#include "ControllerStartUp.h"
#include "DecoderFolder.h"
#include "FakeCameraGrabber.h"
#include "FakeSpeaker.h"
#include "ManualClock.h"
#include "RecordingUiHost.h"
#include "TestProfile.h"
#include "base/LogManager.h"
#include "base/TimeBaseManager.h"
#include "core/DecoderLookupWiring.h"
#include "core/NivoController.h"
#include "core/WeatherFetchCycle.h"
#include "datastore/MonthDictionary.h"
#include "datastore/NivoDataManager.h"
#include "datastore/Reading.h"
#include "notify/SpeechManager.h"
#include "settings/SettingsStore.h"
#include "settings/WebFolder.h"
#include "sources/NivoToolManager.h"
#include "sources/ToolManagerDataLookup.h"
#include "web/VideoObject.h"

#include <QSignalSpy>
#include <QTest>
#include <limits>

namespace {
// A reading that needs no backup decoder. It carries no precipitation, which is why a test that
// stores it expects all measured bits except PrecipitationBit.
const QString full = QStringLiteral("OBS.temperature: 12.5\nOBS.dewpoint: 7\nOBS.pressure: 1008\n"
                                    "OBS.windspeed: 20\nOBS.winddirection: 200\n"
                                    "OBS.currentconditions: \"Light Rain\"");
// Holds none of the five quantities that make a reading usable, so a decoder printing this counts
// as having failed even though it ran and gave output.
const QString precipitationOnly = QStringLiteral("OBS.precipitation: 2.5");
}   // namespace

// Runs whole cycles against real decoder scripts; the manual clock is moved on while the test
// waits so that the 0.1-second hand-over timers fire.
class tst_WeatherFetchCycle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and for data-driven
    // tests around each single row, so no row sees the stores or the controller of another.
    void init();
    void cleanup();
    void fullReadingIsStoredForEveryLocation();
    void locationNotInUseIsSkipped();
    void onlyPrecipitationTriesEveryDecoderThenSynthesizes();
    void missingDewPointIsAPartialReading();
    void calmWindKeepsThePreviousDirection();
    void implausibleTemperatureIsReplaced();
    void implausibleValuesCountAsNotReceived_data();
    void implausibleValuesCountAsNotReceived();
    void eachRangeBoundHolds_data();
    void eachRangeBoundHolds();
    void emptySecondDecoderGoesStraightToTheThird();
    void missingDecoderDoesNotBlockLaterCycles();
    void requestDuringACycleIsDropped();
    void everyStoredReadingIsAnnounced();
    void theChosenLocationIsSpokenAfterItsReading_data();
    void theChosenLocationIsSpokenAfterItsReading();
    void webCamPictureAtTheStepsOfItsPlace_data();
    void webCamPictureAtTheStepsOfItsPlace();
    void webGrabEndsALiveCapture();
    void aPlaceNotLoadedYetIsPassedOver();

private:
    void start();
    // The count is the total held by the spy, not the number of further cycles: after waiting for
    // 1, a test waits for 2 to see the next one. The profile's clock is handed over so that timers
    // can fire during the wait.
    bool waitForCycles(int count, QSignalSpy &spy)
    {
        return waitForSignals(spy, count, profile->clock());
    }
    void setLocation(int number, const QStringList &decoders);
    // frame_printer.sh as the decoder "Frame Printer", printing frame for location 1.
    void addFramePrinter(const QByteArray &frame);
    NivoDataManager *manager(int index) const { return controller->get_Nivodatamanager(index); }
    // What the newest real sample of a place's month holds as measured (Reading's bits), as
    // its month file keeps it; -1 when there is no real sample.
    int measuredBitsOfNewest(int index) const;

    // The members are declared in order of dependence. C++ destroys them in reverse, so the
    // controller goes before the UI host it points to, the same order that cleanup() follows.
    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<DecoderFolder> folder;
    std::unique_ptr<RecordingUiHost> ui;
    std::unique_ptr<NivoController> controller;
};

// Scans the current month's samples rather than trusting their order, and keeps the bits of the
// latest one with validation 4. Synthesized samples are passed over, so a place that has only
// those gives -1.
int tst_WeatherFetchCycle::measuredBitsOfNewest(int index) const
{
    const MonthDictionary *month = manager(index)->currentMonthDictionary();
    double newest = 0;
    int bits = -1;
    for (const QVariantMap &dict : month->sampleArray) {
        const double time = dict.value(QStringLiteral("time_of_sample")).toDouble();
        // The strict comparison starts from time 0, so a sample needs a positive time to count,
        // and of two with equal times the first one wins.
        if (dict.value(QStringLiteral("validation")).toInt() == 4 && time > newest) {
            newest = time;
            // A sample without the received key counts as fully measured. A test that expects
            // missing bits therefore also proves that the key was written.
            bits =
                dict.value(QLatin1String(Reading::receivedKey), int(Reading::AllMeasured)).toInt();
        }
    }
    return bits;
}

void tst_WeatherFetchCycle::init()
{
    // The profile comes first because the settings written further down belong to it. The clock
    // starts at 12:01 and then moves only when a test or a wait moves it.
    profile = std::make_unique<TestProfile>(QDateTime(QDate(2026, 3, 10), QTime(12, 1)));
    folder = std::make_unique<DecoderFolder>();
    prepareDecoderRun(*folder);
    ui = std::make_unique<RecordingUiHost>();
    // All three places begin with one decoder and no backups. A test then overrides just the
    // places it is about, and the others show that the cycle carries on past them.
    for (int number = 1; number <= 3; ++number)
        setLocation(number, {QStringLiteral("Full"), QString(), QString()});
}

void tst_WeatherFetchCycle::cleanup()
{
    // The controller holds a raw pointer to the UI host and works with the folder and the profile,
    // so it has to be gone before any of them.
    controller.reset();
    ui.reset();
    folder.reset();
    profile.reset();
}

// Writes the three decoder names and addresses of one place, with number counted from 1. It
// overwrites all six settings, including an address that addFramePrinter() has set, so it has to
// be called before that method.
void tst_WeatherFetchCycle::setLocation(int number, const QStringList &decoders)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    const char *names[] = {"decoderName", "decoderName2", "decoderName3"};
    const char *addresses[] = {"_URL", "_URL2", "_URL3"};
    for (int i = 0; i < 3; ++i) {
        // value(i) gives an empty string past the end of the list, so a short list means that the
        // remaining decoders are not set. The first key has no digit: for place 1 the keys are
        // Location1decoderName, Location1decoderName2 and Location1decoderName3.
        settings->setObject(decoders.value(i),
                            QStringLiteral("Location%1%2").arg(number).arg(names[i]));
        // The address tells place and decoder apart in the recorded runs: decoder 2 of place 1
        // gets L1-2, so a run of Full there appears as "Full L1-2".
        settings->setObject(QStringLiteral("L%1-%2").arg(number).arg(i + 1),
                            QStringLiteral("Location%1%2").arg(number).arg(addresses[i]));
    }
}

void tst_WeatherFetchCycle::addFramePrinter(const QByteArray &frame)
{
    const QString printer = folder->decoderDir() + QStringLiteral("/frame_printer.sh");
    QVERIFY(QFile::copy(QStringLiteral(NIVO_FIXTURES_DIR "/decoders/frame_printer.sh"), printer));
    // The decoder is started as a program, so the copy needs the execute permission whatever the
    // fixture file had.
    QVERIFY(QFile::setPermissions(printer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString framePath = folder->resourceDir() + QStringLiteral("/frame.txt");
    QFile file(framePath);
    // The file is closed when this method returns, which writes out buffered data. The decoder
    // runs only after start(), so it finds the whole frame.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(frame) == frame.size());
    // The script gets the path of the frame in place of a web address. This replaces the L1-1 that
    // setLocation() wrote, so the order of the two calls matters.
    SettingsStore::sharedInstance()->setObject(framePath, QStringLiteral("Location1_URL"));
}

// Installs the Full decoder and starts the controller. Settings and other decoders must be in
// place before this call. It writes full.py itself, so a test that wants other output from Full
// has to replace the script afterwards.
void tst_WeatherFetchCycle::start()
{
    folder->addDecoder(QStringLiteral("full.py"), QStringLiteral("Full"), full);
    controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
}

void tst_WeatherFetchCycle::fullReadingIsStoredForEveryLocation()
{
    start();
    // The spy can be attached after start-up without missing a cycle, because the first fetch
    // waits for a timer on the manual clock and that clock stands still until the test waits.
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));   // the first fetch, 2 s after start-up
    // The order of the list matters as well as its content: the places are fetched one after the
    // other, and a usable first reading means no further decoder is tried for that place.
    QCOMPARE(folder->runs(), (QStringList{"Full L1-1", "Full L2-1", "Full L3-1"}));
    for (int index = 0; index < 3; ++index) {
        // Index 0 is the newest slot. The stored sample keeps 12.5 degrees, while the log line
        // checked below shows 12, so rounding belongs to the text and not to the data.
        QCOMPARE(manager(index)->isEntryValid(0), 4);
        const WeatherSample sample = manager(index)->getSampleByIndex(0);
        QCOMPARE(sample.temperature_C, 12.5f);
        QCOMPARE(sample.pressure_mB, 1008.0f);
        QCOMPARE(sample.winddirection_degrees, 200.0f);
        QCOMPARE(sample.conditionsString(), QStringLiteral("Light Rain"));
        QCOMPARE(controller->get_current_str(index), QStringLiteral("Light Rain"));
    }
    const QString log = LogManager::sharedInstance()->logText();
    QVERIFY(log.contains(QLatin1String("---Fetching weather data for GLASGOW, United Kingdom "
                                       "using Full---")));
    // Halves round toward zero; the default compass units name the direction.
    QVERIFY2(log.contains(QStringLiteral("Temperature 12\u00b0C, dew point 7\u00b0C, windchill "
                                         "7\u00b0C, pressure 1008 mBar, wind 20 km/h from the "
                                         "South by west, Light Rain")),
             qPrintable(log.right(600)));
}

void tst_WeatherFetchCycle::locationNotInUseIsSkipped()
{
    SettingsStore::sharedInstance()->setObject(QStringLiteral("NO"),
                                               QStringLiteral("Location2InUse"));
    start();
    QSignalSpy steps(controller->fetchCycle(), &WeatherFetchCycle::stepStarted);
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    QCOMPARE(folder->runs(), (QStringList{"Full L1-1", "Full L3-1"}));
    // The slot must not be real, but it may hold something else, so the test only rules out 4.
    QVERIFY(manager(1)->isEntryValid(0) != 4);
    QCOMPARE(steps.first().at(0).toInt(), 0);
    // Step 6 is the first decoder of the third place, 2 times 3 plus 0. The backup steps 7 and 8
    // never start because that decoder gives a usable reading.
    QCOMPARE(steps.last().at(0).toInt(), 6);
}

void tst_WeatherFetchCycle::onlyPrecipitationTriesEveryDecoderThenSynthesizes()
{
    folder->addDecoder(QStringLiteral("rain.py"), QStringLiteral("Rain"), precipitationOnly);
    for (int number = 1; number <= 3; ++number)
        setLocation(number,
                    {QStringLiteral("Rain"), QStringLiteral("Rain"), QStringLiteral("Rain")});
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    // Three places with three decoders each give nine runs, since no decoder delivers anything
    // usable and each backup is tried in turn.
    QCOMPARE(folder->runs().size(), 9);
    QCOMPARE(folder->runs().mid(0, 3), (QStringList{"Rain L1-1", "Rain L1-2", "Rain L1-3"}));
    for (int index = 0; index < 3; ++index)
        QCOMPARE(manager(index)->isEntryValid(0), 1);
    const QString log = LogManager::sharedInstance()->logText();
    // Only a failure with another decoder still to try logs this entry: two for each place, six in
    // all. The third failure logs the two errors checked next, once for each place.
    QCOMPARE(log.count(QLatin1String("No usable reading from that decoder")), 6);
    QCOMPARE(log.count(QLatin1String(
                 "Error: Didn't get pressure, dewpoint, temperature, windspeed or direction.")),
             3);
    QCOMPARE(log.count(QLatin1String("Couldn't fetch data from server. Data not valid.")), 3);
}

void tst_WeatherFetchCycle::missingDewPointIsAPartialReading()
{
    // Temperature, pressure and wind are enough for a partial reading, so the cycle stores it at
    // once. Full is set up as a backup here only to show that it is not asked.
    folder->addDecoder(QStringLiteral("nodew.py"), QStringLiteral("NoDew"),
                       QStringLiteral("OBS.temperature: 20\nOBS.pressure: 1015\n"
                                      "OBS.windspeed: 5\nOBS.winddirection: 90"));
    setLocation(1, {QStringLiteral("NoDew"), QStringLiteral("Full"), QString()});
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    QCOMPARE(folder->runs().first(), QStringLiteral("NoDew L1-1"));
    QCOMPARE(folder->runs().at(1), QStringLiteral("Full L2-1"));   // no backup was tried
    const WeatherSample sample = manager(0)->getSampleByIndex(0);
    QCOMPARE(sample.validation, 4);
    // The sample still has a number in each field, so the number alone doesn't tell whether it was
    // measured. The bits do, and they lack the dew point here.
    QCOMPARE(sample.temperature_C, 20.0f);
    // A new place has no dew point measured before: none is made up, and none is a humidity.
    QCOMPARE(measuredBitsOfNewest(0), Reading::TemperatureBit | Reading::PressureBit |
                                          Reading::WindspeedBit | Reading::WinddirectionBit);
    QVERIFY(sample.dewpoint_C != 10.0f);
    QVERIFY(sample.rh != 50.0f);
    const QString log = LogManager::sharedInstance()->logText();
    QVERIFY(log.contains(QLatin1String(
        "Error: Didn't get dew point, and none was measured lately; stored as not received.")));
    QVERIFY(log.contains(QLatin1String("Partial reading: temperature 20")));
}

void tst_WeatherFetchCycle::calmWindKeepsThePreviousDirection()
{
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    // Replaces the script under the same name while the controller is running. The second cycle
    // runs the new text, because the script is started afresh for each fetch.
    folder->addDecoder(QStringLiteral("full.py"), QStringLiteral("Full"),
                       QStringLiteral("OBS.temperature: 11\nOBS.dewpoint: 6\nOBS.pressure: 1009\n"
                                      "OBS.windspeed: 0.05\nOBS.winddirection: 90"));
    // 900 seconds are a quarter of an hour. The clock jumps by 897.5 seconds, and waitForCycles()
    // moves it through whatever remains until the second cycle has finished.
    profile->clock()->advance(900 - 2.5);   // the next scheduled cycle, in the next slot
    QVERIFY(waitForCycles(2, cycles));
    const WeatherSample now = manager(0)->getSampleByIndex(0);
    QCOMPARE(now.temperature_C, 11.0f);
    // At 0.05 km/h the reported direction of 90 degrees is ignored and the 200 degrees of the slot
    // before are kept. Slot 1 is checked too, so that a shift between slots can't pass for a kept
    // direction.
    QCOMPARE(now.winddirection_degrees, 200.0f);
    QCOMPARE(manager(0)->getSampleByIndex(1).winddirection_degrees, 200.0f);
}

void tst_WeatherFetchCycle::implausibleTemperatureIsReplaced()
{
    // Only the temperature of 150 is out of range here. Pressure 600 and wind 350 sit exactly on
    // their bounds and no direction is sent, so three measured bits are expected: dew point,
    // pressure and wind speed.
    folder->addDecoder(QStringLiteral("hot.py"), QStringLiteral("Hot"),
                       QStringLiteral("OBS.temperature: 150\nOBS.dewpoint: 5\nOBS.pressure: 600\n"
                                      "OBS.windspeed: 350"));
    setLocation(1, {QStringLiteral("Hot"), QString(), QString()});
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    const WeatherSample sample = manager(0)->getSampleByIndex(0);
    QCOMPARE(sample.validation, 4);
    // Never the store's default of 10 degrees as if it had been measured.
    QCOMPARE(measuredBitsOfNewest(0),
             Reading::DewpointBit | Reading::PressureBit | Reading::WindspeedBit);
    QVERIFY(sample.temperature_C != 10.0f);
    QCOMPARE(sample.pressure_mB, 600.0f);   // the bounds themselves pass
    QCOMPARE(sample.windspeed_kmh, 350.0f);
    const QString log = LogManager::sharedInstance()->logText();
    QVERIFY(log.contains(
        QStringLiteral("Received temperature greater than 100\u00b0C, setting to default value")));
    QVERIFY(!log.contains(QLatin1String("Received pressure less than 600")));
    QVERIFY(log.contains(QLatin1String("Error: Didn't get temperature, and none was measured")));
}

// A value outside its plausible range goes the way of one that never arrived; it is never
// stored as if measured. Temperature, RH and windchill are checked where the slot is real;
// "logged" lists entries that must appear.
void tst_WeatherFetchCycle::implausibleValuesCountAsNotReceived_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<int>("validation");
    QTest::addColumn<float>("temperature");
    QTest::addColumn<float>("rh");
    QTest::addColumn<float>("windchill");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<int>("measured");   // the newest real sample's bits; -1 none

    const int t = Reading::TemperatureBit, d = Reading::DewpointBit, p = Reading::PressureBit,
              w = Reading::WindspeedBit;
    // Marks a column that the row makes no claim about. NaN is never equal to anything, not even
    // itself, so the test asks qIsNaN() rather than comparing.
    const float unchecked = std::numeric_limits<float>::quiet_NaN();
    const QString didntGet = QStringLiteral(
        "Error: Didn't get pressure, dewpoint, temperature, windspeed or direction.");
    // One bad quantity doesn't spoil the rest: the slot stays real with validation 4 and only the
    // temperature bit is missing.
    QTest::newRow("temperature 99999")
        << QByteArray("\nOBS.temperature: 99999\nOBS.dewpoint: 5\nOBS.pressure: 1010\n"
                      "OBS.windspeed: 10\nOBS.winddirection: 90\n")
        << false << 4 << unchecked << unchecked << unchecked
        << QStringList{"Received temperature greater than 100\u00b0C, setting to default value",
                       "Error: Didn't get temperature, and none was measured lately; stored as "
                       "not received."}
        << (d | p | w | int(Reading::WinddirectionBit));
    // A dew point of 5 degrees at 12 degrees gives a relative humidity of about 62 %. With no wind
    // received, the windchill equals the temperature.
    QTest::newRow("pressure 0")
        << QByteArray("\nOBS.temperature: 12\nOBS.dewpoint: 5\nOBS.pressure: 0\n") << false << 4
        << 12.0f << 62.0f << 12.0f
        << QStringList{"Received pressure less than 600 mBar, setting to default value",
                       "Error: Didn't get pressure, and none was measured lately; stored as not "
                       "received.",
                       "Partial reading: temperature 12"}
        << (t | d);
    // With each quantity refused nothing is left to store, so the sample is synthesized. The
    // temperature has no entry in the list because its range is checked only for a real slot.
    QTest::newRow("nothing plausible")
        << QByteArray("\nOBS.temperature: 99999\nOBS.dewpoint: -200\nOBS.pressure: 0\n"
                      "OBS.windspeed: -5\n")
        << false << 1 << unchecked << unchecked << unchecked
        << QStringList{"Received wind speed less than 0km/h, setting to default value",
                       "Received pressure less than 600 mBar, setting to default value",
                       "Received dew point less than -100\u00b0C, setting to default value",
                       didntGet}
        << -1;
    // 1e39 and 1e300 are beyond the largest float, about 3.4e38, while 3e38 and 1e30 still fit in
    // one. Both kinds have to end as not received, and neither may reach the sample as infinity.
    QTest::newRow("too large for the sample")
        << QByteArray("\nOBS.temperature: 1e39\nOBS.dewpoint: 3e38\nOBS.pressure: 1e300\n"
                      "OBS.windspeed: 1e30\n")
        << false << 1 << unchecked << unchecked << unchecked
        << QStringList{"Received dew point greater than 100\u00b0C, setting to default value",
                       didntGet}
        << -1;
    // Both values are beyond their upper bounds of 100 and 2000, so the frame counts as no reading
    // at all and the second decoder is asked. What is stored then comes from Full alone.
    QTest::newRow("nothing plausible, a backup answers")
        << QByteArray("\nOBS.temperature: 150\nOBS.pressure: 2001\n") << true << 4 << 12.5f
        << unchecked << unchecked << QStringList{"No usable reading from that decoder"}
        << int(Reading::AllMeasured & ~Reading::PrecipitationBit);
    // Both values lie within their own ranges, but 8 above 5 would mean a humidity over 100 %. The
    // dew point is the one given up, and temperature and pressure stay measured.
    QTest::newRow("dew point above the temperature")
        << QByteArray("\nOBS.temperature: 5\nOBS.dewpoint: 8\nOBS.pressure: 1010\n") << false << 4
        << 5.0f << unchecked << 5.0f
        << QStringList{"Spike filter: a dew point of 8.0\u00b0C above a temperature of 5.0\u00b0C "
                       "is a humidity over 100 %; not stored as measured."}
        << (t | p);
    // All received values are within range; only the windchill worked out from -99 degrees and 88
    // km/h falls below -100. It is replaced by the temperature, and no measured bit is lost, since
    // windchill is derived and not received.
    QTest::newRow("windchill beyond its range")
        << QByteArray("\nOBS.temperature: -99\nOBS.dewpoint: -100\nOBS.pressure: 1010\n"
                      "OBS.windspeed: 88\n")
        << false << 4 << -99.0f << unchecked << -99.0f
        << QStringList{"Received windchill less than -100\u00b0C, setting to default value"}
        << (t | d | p | w);
}

void tst_WeatherFetchCycle::implausibleValuesCountAsNotReceived()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, backup);
    QFETCH(int, validation);
    QFETCH(float, temperature);
    QFETCH(float, rh);
    QFETCH(float, windchill);
    QFETCH(QStringList, logged);
    QFETCH(int, measured);

    setLocation(1, {QStringLiteral("Frame Printer"), backup ? QStringLiteral("Full") : QString(),
                    QString()});
    addFramePrinter(frame);
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    // The frame printer leaves no entry in the recorded runs. The first entry is therefore the
    // backup of place 1 when there is one, and otherwise the first decoder of place 2.
    QCOMPARE(folder->runs().first(),
             backup ? QStringLiteral("Full L1-2") : QStringLiteral("Full L2-1"));

    const WeatherSample sample = manager(0)->getSampleByIndex(0);
    const QString log = LogManager::sharedInstance()->logText();
    QVERIFY2(sample.validation == validation, qPrintable(log.right(1200)));
    if (!qIsNaN(temperature))
        QCOMPARE(sample.temperature_C, temperature);
    // The humidity is calculated from temperature and dew point, so half a percent of tolerance is
    // allowed. The received values are compared directly.
    if (!qIsNaN(rh))
        QVERIFY2(qAbs(sample.rh - rh) < 0.5f, qPrintable(QString::number(sample.rh)));
    if (!qIsNaN(windchill))
        QCOMPARE(sample.windchill_C, windchill);
    // Holds for each row, the synthesized samples and the row with a dew point above the
    // temperature included.
    QVERIFY(sample.rh >= 0 && sample.rh <= 100);
    for (const QString &entry : logged)
        QVERIFY2(log.contains(entry), qPrintable(entry));
    QCOMPARE(measuredBitsOfNewest(0), measured);
}

// Each plausible range just beyond its bound refuses the value; at the bound it passes.
void tst_WeatherFetchCycle::eachRangeBoundHolds_data()
{
    QTest::addColumn<QByteArray>("quantities");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("refused");

    const QString windAbove =
        QStringLiteral("Received wind speed greater than 350km/h, setting to default value");
    const QString windBelow =
        QStringLiteral("Received wind speed less than 0km/h, setting to default value");
    const QString pressureBelow =
        QStringLiteral("Received pressure less than 600 mBar, setting to default value");
    const QString pressureAbove =
        QStringLiteral("Received pressure greater than 2000 mBar, setting to default value");
    const QString dewAbove =
        QStringLiteral("Received dew point greater than 100\u00b0C, setting to default value");
    const QString dewBelow =
        QStringLiteral("Received dew point less than -100\u00b0C, setting to default value");
    const QString temperatureAbove =
        QStringLiteral("Received temperature greater than 100\u00b0C, setting to default value");
    const QString temperatureBelow =
        QStringLiteral("Received temperature less than -100\u00b0C, setting to default value");
    // Three plausible values that keep the slot usable whatever the wind does, so the wind entry
    // is the only thing that differs between the rows built on it.
    const QByteArray plain("OBS.temperature: 12\nOBS.dewpoint: 5\nOBS.pressure: 1010\n");
    QTest::newRow("wind 350.5") << plain + "OBS.windspeed: 350.5\n" << windAbove << true;
    QTest::newRow("wind -0.5") << plain + "OBS.windspeed: -0.5\n" << windBelow << true;
    QTest::newRow("wind 0") << plain + "OBS.windspeed: 0\n" << windBelow << false;
    QTest::newRow("pressure 599.5")
        << QByteArray("OBS.temperature: 12\nOBS.dewpoint: 5\nOBS.pressure: 599.5\n")
        << pressureBelow << true;
    QTest::newRow("pressure 2000.5")
        << QByteArray("OBS.temperature: 12\nOBS.dewpoint: 5\nOBS.pressure: 2000.5\n")
        << pressureAbove << true;
    QTest::newRow("pressure 2000")
        << QByteArray("OBS.temperature: 12\nOBS.dewpoint: 5\nOBS.pressure: 2000\n") << pressureAbove
        << false;
    QTest::newRow("dew point 100.5")
        << QByteArray("OBS.temperature: 12\nOBS.dewpoint: 100.5\nOBS.pressure: 1010\n") << dewAbove
        << true;
    // A dew point of 100 at 12 degrees is physically impossible, yet it passes the range check.
    // This row looks only for the range entry, not for whether the dew point was stored.
    QTest::newRow("dew point 100")
        << QByteArray("OBS.temperature: 12\nOBS.dewpoint: 100\nOBS.pressure: 1010\n") << dewAbove
        << false;
    QTest::newRow("dew point -100.5")
        << QByteArray("OBS.temperature: 12\nOBS.dewpoint: -100.5\nOBS.pressure: 1010\n") << dewBelow
        << true;
    QTest::newRow("dew point -100")
        << QByteArray("OBS.temperature: 12\nOBS.dewpoint: -100\nOBS.pressure: 1010\n") << dewBelow
        << false;
    QTest::newRow("temperature 100.5")
        << QByteArray("OBS.temperature: 100.5\nOBS.dewpoint: 5\nOBS.pressure: 1010\n")
        << temperatureAbove << true;
    QTest::newRow("temperature 100")
        << QByteArray("OBS.temperature: 100\nOBS.dewpoint: 5\nOBS.pressure: 1010\n")
        << temperatureAbove << false;
    // The pressure of 1010 keeps the slot real, which the temperature check needs. Without one
    // usable quantity the sample would be synthesized and no temperature entry could be expected.
    QTest::newRow("temperature -100.5")
        << QByteArray("OBS.temperature: -100.5\nOBS.dewpoint: -101\nOBS.pressure: 1010\n")
        << temperatureBelow << true;
    QTest::newRow("temperature -100")
        << QByteArray("OBS.temperature: -100\nOBS.dewpoint: -100\nOBS.pressure: 1010\n")
        << temperatureBelow << false;
}

void tst_WeatherFetchCycle::eachRangeBoundHolds()
{
    QFETCH(QByteArray, quantities);
    QFETCH(QString, entry);
    QFETCH(bool, refused);

    setLocation(1, {QStringLiteral("Frame Printer"), QString(), QString()});
    addFramePrinter("\n" + quantities);
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    const QString log = LogManager::sharedInstance()->logText();
    // One comparison covers both directions: a refused value must log its entry and a value on the
    // bound must not. The log is shown when it fails, because the entry alone wouldn't tell what
    // happened instead.
    QVERIFY2(log.contains(entry) == refused, qPrintable(log.right(1200)));
}

void tst_WeatherFetchCycle::emptySecondDecoderGoesStraightToTheThird()
{
    // The script runs and ends without printing anything, which is a different case from a decoder
    // that isn't installed.
    folder->addDecoder(QStringLiteral("empty.py"), QStringLiteral("Empty"), QString());
    setLocation(1, {QStringLiteral("Empty"), QString(), QStringLiteral("Full")});
    start();
    QSignalSpy steps(controller->fetchCycle(), &WeatherFetchCycle::stepStarted);
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    QCOMPARE(folder->runs().mid(0, 2), (QStringList{"Empty L1-1", "Full L1-3"}));
    // The second step to start is number 2, so number 1, the decoder without a name, is passed
    // over without a step of its own.
    QCOMPARE(steps.at(1).at(0).toInt(), 2);
    QCOMPARE(manager(0)->isEntryValid(0), 4);
}

void tst_WeatherFetchCycle::missingDecoderDoesNotBlockLaterCycles()
{
    setLocation(1, {QStringLiteral("Not Installed"), QString(), QString()});
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    // The cycle must have let go of its busy state, or each later request would be dropped.
    QVERIFY(!controller->fetchCycle()->isFetching());
    QVERIFY(LogManager::sharedInstance()->logText().contains(
        QLatin1String("The decoder \"Not Installed\" is not installed")));
    QCOMPARE(folder->runs(), (QStringList{"Full L2-1", "Full L3-1"}));
    controller->menuUpdateNow();
    QVERIFY(waitForCycles(2, cycles));
    // Two runs from the first cycle and two from the second. Place 1 adds none in either, as its
    // decoder can't be started.
    QCOMPARE(folder->runs().size(), 4);
}

void tst_WeatherFetchCycle::requestDuringACycleIsDropped()
{
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    // The return value tells whether the request was taken. The second call comes before any event
    // is processed, so the first cycle is certain to be still under way.
    QVERIFY(controller->fetchCycle()->update_weather());
    QVERIFY(!controller->fetchCycle()->update_weather());
    QVERIFY(waitForCycles(1, cycles));
    // Real time passes here so that a queued second cycle would have a chance to show up. Without
    // the wait the count of 1 could be read too early.
    QTest::qWait(300);
    QCOMPARE(cycles.size(), 1);   // the first-fetch timer's request was dropped too
    QCOMPARE(folder->runs().size(), 3);
}

void tst_WeatherFetchCycle::everyStoredReadingIsAnnounced()
{
    folder->addDecoder(QStringLiteral("nodew.py"), QStringLiteral("NoDew"),
                       QStringLiteral("OBS.temperature: 20\nOBS.pressure: 1015"));
    folder->addDecoder(QStringLiteral("rain.py"), QStringLiteral("Rain"), precipitationOnly);
    setLocation(2, {QStringLiteral("NoDew"), QString(), QString()});
    setLocation(3, {QStringLiteral("Rain"), QString(), QString()});
    start();
    using Kind = WeatherFetchCycle::ReadingKind;
    QList<std::pair<int, Kind>> announced;
    QList<int> validationSeen;
    // The slot recorded is the one seen at the moment of the signal, not at the end of the cycle.
    // Reading it later would give the same values even if the signal came before the store was
    // written.
    connect(controller->fetchCycle(), &WeatherFetchCycle::readingStored, this,
            [&](int location, Kind kind) {
                announced.append({location, kind});
                validationSeen.append(manager(location)->isEntryValid(0));
            });
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    // The three places are set up to give one kind each, so the list checks the kind, the location
    // index and the order of the signals together.
    QCOMPARE(announced, (QList<std::pair<int, Kind>>{
                            {0, Kind::Full}, {1, Kind::Partial}, {2, Kind::Synthesized}}));
    // Announced once the reading is in the store.
    QCOMPARE(validationSeen, (QList<int>{4, 4, 1}));
}

void tst_WeatherFetchCycle::theChosenLocationIsSpokenAfterItsReading_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QStringList>("heard");   // parts of the one report, or none
    QTest::newRow("full reading")
        << 0
        << QStringList{QStringLiteral(" Weather for GLASGOW, United Kingdom. Light Rain. "),
                       QStringLiteral("the pressure 1008.0 ")};
    // The partial reading brings no conditions text, so the report goes from the name of the place
    // straight to the values. The missing dew point doesn't keep it silent.
    QTest::newRow("partial reading")
        << 1
        << QStringList{QStringLiteral(" Weather for Cupertino, California. "),
                       QStringLiteral("The temperature is 20 "),
                       QStringLiteral("the pressure 1015.0 ")};
    // A synthesized sample holds nothing measured, so choosing that place means that nothing is
    // spoken.
    QTest::newRow("synthesized sample") << 2 << QStringList();
}

void tst_WeatherFetchCycle::theChosenLocationIsSpokenAfterItsReading()
{
    QFETCH(int, chosen);
    QFETCH(QStringList, heard);
    folder->addDecoder(QStringLiteral("nodew.py"), QStringLiteral("NoDew"),
                       QStringLiteral("OBS.temperature: 20\nOBS.pressure: 1015"));
    folder->addDecoder(QStringLiteral("rain.py"), QStringLiteral("Rain"), precipitationOnly);
    setLocation(2, {QStringLiteral("NoDew"), QString(), QString()});
    setLocation(3, {QStringLiteral("Rain"), QString(), QString()});
    SettingsStore::sharedInstance()->setBool(true, QStringLiteral("Speech"));
    SettingsStore::sharedInstance()->setInteger(chosen, QStringLiteral("speechLocationMenu"));
    QStringList spoken;
    // The fake speaker appends each text to the list instead of making a sound. It is put in place
    // before start(), so the report of the first cycle already goes to it.
    SpeechManager::sharedInstance()->setSpeaker(std::make_unique<FakeSpeaker>(&spoken));
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    if (heard.isEmpty()) {
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken.join(u'|')));
        return;
    }
    // Three places are fetched but only one is chosen, so exactly one report is expected.
    QCOMPARE(spoken.size(), 1);
    for (const QString &part : heard)
        QVERIFY2(spoken[0].contains(part), qPrintable(spoken[0]));
}

void tst_WeatherFetchCycle::webCamPictureAtTheStepsOfItsPlace_data()
{
    QTest::addColumn<bool>("publishing");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<int>("grabs");
    QTest::newRow("local camera") << true << false << 1;
    QTest::newRow("pages off") << false << false << 0;
    QTest::newRow("remote camera") << true << true << 0;
}

void tst_WeatherFetchCycle::webCamPictureAtTheStepsOfItsPlace()
{
    QFETCH(bool, publishing);
    QFETCH(bool, remote);
    QFETCH(int, grabs);
    FakeCameraGrabber::Setup camera;
    QImage frame(32, 24, QImage::Format_RGB32);
    frame.fill(Qt::darkGreen);
    // With a frame ready the grab can complete and the picture can be written. The image is plain
    // QImage data, which needs no GUI application.
    camera.firstFrame = frame;
    FakeCameraGrabber::install(&camera);
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setBool(publishing, QStringLiteral("webPageMasterSwitch"));
    settings->setBool(true, QStringLiteral("webCamEnabled"));
    settings->setBool(remote, QStringLiteral("remoteWebCam"));
    settings->setInteger(1, QStringLiteral("webCamLocationMenu"));
    settings->setObject(profile->filePath(QStringLiteral("web")), QStringLiteral("webPath"));
    // The target folder must exist before the cycle writes the picture. It lies inside the
    // profile, so each row begins without an old webcam.jpg.
    QDir().mkpath(profile->filePath(QStringLiteral("web")));
    start();
    QSignalSpy cycles(controller->fetchCycle(), &WeatherFetchCycle::cycleFinished);
    QVERIFY(waitForCycles(1, cycles));
    // Tells a grab that never started from one whose picture wasn't written. The two rows that
    // expect 0 have either the pages switched off or a camera that is remote.
    QCOMPARE(camera.starts, grabs);
    const QString picture = webFolder() + QStringLiteral("/webcam.jpg");
    // The picture may be written a little after the cycle ends, so the check is repeated while
    // events run. For rows that expect no picture it succeeds at the first look.
    QTRY_COMPARE(QFileInfo::exists(picture), grabs > 0);
    controller.reset();   // before the camera it may still use
    FakeCameraGrabber::uninstall();
}

void tst_WeatherFetchCycle::webGrabEndsALiveCapture()
{
    FakeCameraGrabber::Setup camera;
    FakeCameraGrabber::install(&camera);
    start();
    controller->showLiveVideo();
    QVERIFY(controller->liveVideo() && controller->liveVideo()->isRunning());
    // QPointer turns null when its object is destroyed, so it can tell a released capture from one
    // that has merely been replaced.
    QPointer<VideoObject> live = controller->liveVideo();
    controller->getWebVideoFrame();
    QCOMPARE(camera.stops, 1);
    // One start for the live capture and one for the web frame. The single stop before them
    // belongs to the live capture, which has to give up the camera first.
    QCOMPARE(camera.starts, 2);
    QVERIFY(controller->liveVideo() != live);
    // The old object isn't expected to be gone at once, so events are processed until it is.
    QTRY_VERIFY(!live);   // released
    controller.reset();   // before the camera it still uses
    FakeCameraGrabber::uninstall();
}

// The cycle on its own, with a fake owner: a place in use whose store is not loaded yet is passed
// over without running its decoders, and the next place's reading reaches its own store, its own
// conditions and the alerts.
void tst_WeatherFetchCycle::aPlaceNotLoadedYetIsPassedOver()
{
    folder->addDecoder(QStringLiteral("full.py"), QStringLiteral("Full"), full);
    // This test builds no controller, so it brings up the tool manager itself, once the decoder is
    // in its folder.
    NivoToolManager::sharedInstance();
    // Declared before the cycle and therefore destroyed after it, because the cycle is given a
    // pointer to this store.
    NivoDataManager third(2);
    third.init();
    QStringList statusLines;
    QMap<int, QString> conditions;
    QList<Reading> alerted;
    int cyclesBegun = 0;
    // The three places cover three cases: index 0 is in use but has no store, index 1 is not in
    // use, and index 2 has both. The lambdas capture local variables by reference, so these have
    // to outlive the cycle.
    WeatherFetchCycle cycle(FetchCycleHost{
        .store = [&third](int index) { return index == 2 ? &third : nullptr; },
        .isInUse = [](int index) { return index != 1; },
        .locationName = [](int index) { return QStringLiteral("Place %1").arg(index + 1); },
        .conditions = [&conditions](int index) { return conditions.value(index); },
        .setConditions = [&conditions](int index,
                                       const QString &text) { conditions.insert(index, text); },
        .unitsLabel = [](DataSelector) { return QStringLiteral("u"); },
        .beforeCycle = [&cyclesBegun] { ++cyclesBegun; },
        .grabWebCamFrame = [] {},
        .showStatus = [&statusLines](const QString &text) { statusLines.append(text); },
        .redraw = [] {},
        .checkAlerts = [&alerted](const Reading &reading) { alerted.append(reading); },
    });
    // Context object for the connections. As the later declaration it is destroyed before the
    // cycle whose hand-over they lead to.
    QObject wiring;
    DecoderLookupWiring::connect(
        ToolManagerDataLookup::sharedInstance(), cycle.decoderHandOver(), [] { return false; },
        &wiring);
    QSignalSpy steps(&cycle, &WeatherFetchCycle::stepStarted);
    QSignalSpy cycles(&cycle, &WeatherFetchCycle::cycleFinished);

    // No start-up timer exists here, so the cycle has to be started by hand.
    QVERIFY(cycle.update_weather());
    QVERIFY(waitForCycles(1, cycles));
    QCOMPARE(cyclesBegun, 1);
    // Three steps start although just one place is fetched. The single status line below shows
    // that the other two were passed over before any fetching was announced.
    QCOMPARE(steps.size(), 3);
    QCOMPARE(statusLines, QStringList{QStringLiteral("Fetching data for Place 3")});
    // Comparing the whole map also shows that no conditions were set for the two places passed
    // over.
    QCOMPARE(conditions, (QMap<int, QString>{{2, QStringLiteral("Light Rain")}}));
    QCOMPARE(alerted.size(), 1);
    QCOMPARE(alerted.first().location, 2);
    QCOMPARE(alerted.first().temperature.value, 12.5f);
    // The same 12.5 degrees is checked in the alert and in the store, so both outlets of the
    // reading are covered.
    QCOMPARE(third.lastMeasured().temperature.value, 12.5f);
}

// Creates an application object without a GUI, so the tests run without a display. The include
// after it is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_WeatherFetchCycle)
#include "tst_WeatherFetchCycle.moc"
