/*
 * Fetches weather through real decoder scripts and checks the reading, the log and the fate of the
 * processes. NivoToolManager has to scan the test's folder first; fetchWeather() then runs a
 * decoder by name, its output is turned into the shared DecoderReading, and weatherReady announces
 * the result. Numbers in that reading survive from one run to the next, so the received flags tell
 * which values belong to the latest run. The later tests end runs early, by a time limit, a stop
 * or a new fetch, and check that one result arrives and that no process keeps running.
 */
#include "DecoderTestFolder.h"
#include "ManualClock.h"
#include "base/NivoTime.h"
#include "sources/DecoderReading.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>
#include <csignal>

namespace {
bool processExists(qint64 pid)
{
    // True for a zombie as well, so a test that waits for this to turn false also waits until the
    // process has been reaped.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Alive and not a zombie waiting for a parent that may never reap it.
bool processRuns(qint64 pid)
{
    if (!processExists(pid))
        return false;
    const QByteArray stat = DecoderTestFolder::read(QStringLiteral("/proc/%1/stat").arg(pid));
    // The state letter stands two places after the last bracket, even if the command name contains
    // one: in "7 (a) b) R" that is 7 + 2 = 9. An empty text gives -1 + 2 = 1, which is refused
    // below.
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return state > 1 && state < stat.size() && stat.at(state) != 'Z';
}

// Runs the named decoder with the address and waits for the result timer.
bool fetch(const QString &address, const QString &decoderName)
{
    // The spy exists before the run starts so that it counts each result. wait() answers only to
    // signals that arrive while it waits, so this helper fails if the result is sent from inside
    // fetchWeather(), and also if two results have come.
    QSignalSpy ready(ToolManagerDataLookup::sharedInstance(), &ToolManagerDataLookup::weatherReady);
    ToolManagerDataLookup::sharedInstance()->fetchWeather(address, decoderName);
    return ready.wait(20000) && ready.size() == 1;
}

const DecoderReading &reading()
{
    // The reading belongs to the shared lookup and is reused by later runs, so the tests look at
    // it only after the run they are checking has delivered its result.
    return ToolManagerDataLookup::sharedInstance()->get_latest_weather();
}
}   // namespace

class tst_ToolManagerDataLookup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void frames_data();
    void frames();
    void fullReadingWithTheAddressAsOneArgument();
    void standardErrorIsCollected();
    void missingValuesKeepEarlierOnes();
    void unknownDecoderIsLoggedAndGivesNoResult();
    void timeOut();
    void killAnyDecodersReadsTheOutputSoFar();
    void runawayOutputIsCapped();
    void aNewRunReplacesARunningOne();
    void decoderSeesTheProgramsTime_data();
    void decoderSeesTheProgramsTime();
    void stoppingEndsWhatTheDecoderStarted_data();
    void stoppingEndsWhatTheDecoderStarted();
    void decoderThatCannotStartIsLogged();
};

void tst_ToolManagerDataLookup::cleanup()
{
    // The limit is static, so the shorter ones set by timeOut() and
    // stoppingEndsWhatTheDecoderStarted() would otherwise cut off later decoders.
    ToolManagerDataLookup::setWatchMilliseconds(ToolManagerDataLookup::defaultWatchMilliseconds);
}

// The frame rules through a real decoder: frame_printer.sh prints the file named by its
// address byte for byte. Expected: "T" temperature, "P" pressure, "C" conditions, "-" absent.
void tst_ToolManagerDataLookup::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("pressure");
    QTest::addColumn<QString>("conditions");

    QTest::newRow("plain lines") << QByteArray("\nOBS.temperature: 5\nOBS.pressure: 1002\n"
                                               "OBS.currentconditions: \"Fog\"\n")
                                 << "5"
                                 << "1002"
                                 << "Fog";
    QTest::newRow("CR LF") << QByteArray("\r\nOBS.temperature: -1.5\r\nOBS.pressure: 990\r\n")
                           << "-1.5"
                           << "990"
                           << "-";
    // A key counts only with a character before it. The temperature at the very start is absent,
    // while the pressure after the line end is read.
    QTest::newRow("key at the first character")
        << QByteArray("OBS.temperature: 5\nOBS.pressure: 1002\n") << "-"
        << "1002"
        << "-";
    // Several blanks and tabs between the colon and the number are skipped.
    QTest::newRow("two blanks and a tab") << QByteArray("\nOBS.temperature:  \t8\n") << "8"
                                          << "-"
                                          << "-";
    // A number needs something after it: the 3 that ends the output is absent, while 1002 with its
    // line end counts.
    QTest::newRow("number at the end without a space")
        << QByteArray("\nOBS.pressure: 1002\nOBS.temperature: 3") << "-"
        << "1002"
        << "-";
    // The quoted text may run over a line end, which becomes a single blank in the result.
    QTest::newRow("text with spaces over two lines")
        << QByteArray("\nOBS.currentconditions: \"Heavy rain\nand wind\"\n") << "-"
        << "-"
        << "Heavy rain and wind";
    // The bytes are the UTF-8 forms of the minus sign U+2212 and the degree sign. The literal is
    // split after them because a hex escape would otherwise take in the following 2 and C as
    // further digits.
    QTest::newRow("bytes above 127 in the text")
        << QByteArray("\nOBS.temperature: 2\nOBS.currentconditions: \"Schnee, \xe2\x88\x92"
                      "2 \xc2\xb0"
                      "C\"\n")
        << "2"
        << "-" << QStringLiteral("Schnee, \u22122 \u00b0C");
    // Even an empty output gives a result; it just has nothing marked as received.
    QTest::newRow("nothing at all") << QByteArray() << "-"
                                    << "-"
                                    << "-";
    // The conditions text is cut to what a sample holds, never inside a character.
    const QByteArray x127(127, 'x');
    // The longest text that is kept whole.
    QTest::newRow("127 bytes of conditions")
        << QByteArray("\nOBS.currentconditions: \"" + x127 + "\"\n") << "-"
        << "-" << QString::fromLatin1(x127);
    // One byte over the limit: the y is the 128th byte and is dropped.
    QTest::newRow("128 bytes of conditions")
        << QByteArray("\nOBS.currentconditions: \"" + x127 + "y\"\n") << "-"
        << "-" << QString::fromLatin1(x127);
    // 126 + 2 = 128 bytes, so the limit of 127 falls between the two bytes of the degree sign. The
    // whole character goes and 126 bytes remain.
    QTest::newRow("two-byte character across the cut")
        << QByteArray("\nOBS.currentconditions: \"" + x127.first(126) + "\xc2\xb0" + "C\"\n") << "-"
        << "-" << QString::fromLatin1(x127.first(126));
    // 125 + 4 = 129 bytes. Two bytes of the last character would still fit, but it is dropped
    // whole, which leaves 125.
    QTest::newRow("four-byte character across the cut")
        << QByteArray("\nOBS.currentconditions: \"" + x127.first(125) + "\xf0\x9f\x8c\xa7\"\n")
        << "-"
        << "-" << QString::fromLatin1(x127.first(125));
    // 900 * 1024 is 921600 bytes, still within the first megabyte that is read, so the pressure
    // after the long text is found. The text itself is cut to 127 characters.
    // runawayOutputIsCapped() covers output beyond that size.
    QTest::newRow("900 KB of conditions, then the pressure")
        << QByteArray("\nOBS.temperature: 6\nOBS.currentconditions: \"" +
                      QByteArray(900 * 1024, 'z') + "\"\nOBS.pressure: 1004\n")
        << "6"
        << "1004" << QString(127, u'z');
}

void tst_ToolManagerDataLookup::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, temperature);
    QFETCH(QString, pressure);
    QFETCH(QString, conditions);

    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("frame_printer.sh")));
    const QString framePath = folder.path() + QStringLiteral("/frame.txt");
    QVERIFY(DecoderTestFolder::write(framePath, frame));
    // This call also performs the scan, without which the fetch below would not find the decoder
    // by name.
    QCOMPARE(NivoToolManager::sharedInstance()->getNumberOfDecoders(), 1);

    // The address is handed to the decoder as its argument, and this decoder takes it as the path
    // of the file to print.
    QVERIFY(fetch(framePath, QStringLiteral("Frame Printer")));
    QCOMPARE(reading().temperature_received, temperature != QLatin1String("-"));
    // The number is compared only if it was received, because an absent one still holds what an
    // earlier row left there.
    if (reading().temperature_received)
        QCOMPARE(reading().temperature, temperature.toFloat());
    QCOMPARE(reading().pressure_received, pressure != QLatin1String("-"));
    if (reading().pressure_received)
        QCOMPARE(reading().pressure, pressure.toFloat());
    QCOMPARE(reading().conditions_received, conditions != QLatin1String("-"));
    // Unlike the numbers, the conditions do not keep an earlier text: when absent they read "N/A".
    QCOMPARE(reading().conditions,
             reading().conditions_received ? conditions : QStringLiteral("N/A"));
}

void tst_ToolManagerDataLookup::fullReadingWithTheAddressAsOneArgument()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    NivoToolManager::sharedInstance();

    // A shell would split this at the blanks, act on the & and run the $(...). The fixture's
    // record at the end shows that it arrives unchanged as one argument.
    const QString address = QStringLiteral("http://example.invalid/obs?id=1 & x=$(echo 2)");
    QVERIFY(fetch(address, QStringLiteral("Good Decoder")));
    const DecoderReading &r = reading();
    QVERIFY(r.temperature_received && r.dewpoint_received && r.pressure_received &&
            r.precipitation_received && r.windspeed_received && r.winddirection_received &&
            r.conditions_received);
    QCOMPARE(r.temperature, -3.5f);
    QCOMPARE(r.dewpoint, -5.0f);   // its key arrived cut in two pieces
    QCOMPARE(r.pressure, 1013.2f);
    QCOMPARE(r.precipitation, 0.4f);
    QCOMPARE(r.windspeed, 12.0f);
    QCOMPARE(r.winddirection, 270.0f);
    QCOMPARE(r.conditions, QStringLiteral("Light snow, 2 km"));
    // By the time the result is announced, the run must no longer count as active.
    QVERIFY(!ToolManagerDataLookup::sharedInstance()->isDecoderRunning());

    const QJsonObject args =
        DecoderTestFolder::readJson(folder.decoders() + QStringLiteral("/good_args.json")).object();
    // The scan left a record with -V; this run has replaced it with -W and the address.
    QCOMPARE(args.value(QStringLiteral("argv")).toArray(),
             QJsonArray({QStringLiteral("-W"), address}));
}

void tst_ToolManagerDataLookup::standardErrorIsCollected()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("stderr_decoder.py")));
    NivoToolManager::sharedInstance();
    QVERIFY(fetch(QStringLiteral("x"), QStringLiteral("Stderr Decoder")));
    // The values are expected just as if they had come on standard output.
    QVERIFY(reading().temperature_received);
    QCOMPARE(reading().temperature, 21.5f);
    QCOMPARE(reading().conditions, QStringLiteral("Sunny"));
}

void tst_ToolManagerDataLookup::missingValuesKeepEarlierOnes()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    QVERIFY(folder.add(QStringLiteral("second_decoder.py")));
    NivoToolManager::sharedInstance();
    // The order matters: the first decoder supplies a dew point and a wind speed that the second
    // does not send, so there is something to be kept.
    QVERIFY(fetch(QStringLiteral("x"), QStringLiteral("Good Decoder")));
    QVERIFY(fetch(QStringLiteral("x"), QStringLiteral("Second Decoder")));

    const DecoderReading &r = reading();
    QVERIFY(r.temperature_received && r.pressure_received);
    QCOMPARE(r.temperature, 7.0f);
    QCOMPARE(r.pressure, 998.0f);
    QVERIFY(!r.dewpoint_received && !r.windspeed_received && !r.conditions_received);
    // -5 and 12 are left from the first run while their flags are false. A reader of these numbers
    // therefore has to check the flag first.
    QCOMPARE(r.dewpoint, -5.0f);
    QCOMPARE(r.windspeed, 12.0f);
    QCOMPARE(r.conditions, QStringLiteral("N/A"));
}

void tst_ToolManagerDataLookup::unknownDecoderIsLoggedAndGivesNoResult()
{
    DecoderTestFolder folder;
    QSignalSpy ready(ToolManagerDataLookup::sharedInstance(), &ToolManagerDataLookup::weatherReady);
    // The folder is empty, so no decoder can have this name. The call logs the error and starts
    // nothing.
    ToolManagerDataLookup::sharedInstance()->fetchWeather(QStringLiteral("x"),
                                                          QStringLiteral("No Such"));
    QVERIFY(DecoderTestFolder::log().contains(
        QStringLiteral("ERROR: Couldn't find decoder named 'No Such'. Please re-install Nivo.")));
    QVERIFY(!ToolManagerDataLookup::sharedInstance()->isDecoderRunning());
    // No result is announced at all. This differs from a decoder that is known but cannot start,
    // which gives an empty result in decoderThatCannotStartIsLogged().
    QVERIFY(!ready.wait(500));
}

void tst_ToolManagerDataLookup::timeOut()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("sleepy_decoder.py")));
    NivoToolManager::sharedInstance();
    // Set before the fetch, so that the run is ended after 1.5 seconds and not after the default
    // time.
    ToolManagerDataLookup::setWatchMilliseconds(1500);

    ToolManagerDataLookup *lookup = ToolManagerDataLookup::sharedInstance();
    QSignalSpy ready(lookup, &ToolManagerDataLookup::weatherReady);
    QSignalSpy timedOut(lookup, &ToolManagerDataLookup::decoderTimedOut);
    lookup->fetchWeather(QStringLiteral("x"), QStringLiteral("Sleepy Decoder"));
    // Taken while the decoder runs, so that its end can still be checked after the lookup has let
    // go of it.
    const qint64 pid = lookup->decoderProcessId();
    QVERIFY(ready.wait(20000));

    const DecoderReading &r = reading();
    // The same script yields 4.5 and 1001 when it is stopped in
    // killAnyDecodersReadsTheOutputSoFar(). After a time-out nothing counts as received, but a
    // result is still announced so that the caller is not left waiting.
    QVERIFY(!r.temperature_received && !r.pressure_received && !r.conditions_received);
    QCOMPARE(r.conditions, QStringLiteral("N/A"));
    QVERIFY(DecoderTestFolder::log().contains(
        QStringLiteral("ToolManager: Decoder has timed out; terminating it with extreme "
                       "prejudice.")));
    QCOMPARE(timedOut.size(), 1);
    QCOMPARE(timedOut.first().value(0).toString(), QStringLiteral("Sleepy Decoder"));
    // The result may arrive before the process is gone, so its end gets a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 10000);
    // Leaves time for the end of the process to cause a second result, which the count below would
    // show.
    QTest::qWait(200);
    QCOMPARE(ready.size(), 1);
}

void tst_ToolManagerDataLookup::killAnyDecodersReadsTheOutputSoFar()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("sleepy_decoder.py")));
    NivoToolManager::sharedInstance();
    QSignalSpy ready(ToolManagerDataLookup::sharedInstance(), &ToolManagerDataLookup::weatherReady);
    ToolManagerDataLookup *lookup = ToolManagerDataLookup::sharedInstance();
    lookup->fetchWeather(QStringLiteral("x"), QStringLiteral("Sleepy Decoder"));
    const qint64 pid = lookup->decoderProcessId();
    // The script creates this file once it is running. Stopping it earlier could leave no output
    // to read.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.decoders() + QStringLiteral("/sleepy_started")),
                             10000);

    lookup->killAnyDecoders();
    // No events are handled in between, so the run must count as over as soon as killAnyDecoders()
    // returns.
    QVERIFY(!lookup->isDecoderRunning());
    // The result may already have been sent from inside killAnyDecoders(). wait() would not notice
    // that one and would time out, so the count is checked first.
    QVERIFY(ready.size() == 1 || ready.wait(5000));
    QVERIFY(reading().temperature_received && reading().pressure_received);
    QCOMPARE(reading().temperature, 4.5f);
    QCOMPARE(reading().pressure, 1001.0f);
    QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 10000);

    lookup->killAnyDecoders();   // nothing runs: no second result
    QVERIFY(!ready.wait(300));
    QCOMPARE(ready.size(), 1);
}

void tst_ToolManagerDataLookup::runawayOutputIsCapped()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("runaway_decoder.py")));
    NivoToolManager::sharedInstance();
    // 20 MB of output: read and dropped beyond the first megabyte, so the decoder is never
    // blocked on a full pipe and ends by itself; the key after it counts as absent.
    QVERIFY(fetch(QStringLiteral("x"), QStringLiteral("Runaway Decoder")));
    QVERIFY(reading().temperature_received);
    QCOMPARE(reading().temperature, 15.0f);
    QCOMPARE(reading().conditions, QStringLiteral("Fair"));
    // The key comes after the flood of output, beyond the part that is kept.
    QVERIFY(!reading().pressure_received);
    // Shows that the decoder ended by itself and was not stopped by the time limit.
    QVERIFY(!DecoderTestFolder::log().contains(QStringLiteral("timed out")));
}

void tst_ToolManagerDataLookup::aNewRunReplacesARunningOne()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("sleepy_decoder.py")));
    QVERIFY(folder.add(QStringLiteral("second_decoder.py")));
    NivoToolManager::sharedInstance();
    QSignalSpy ready(ToolManagerDataLookup::sharedInstance(), &ToolManagerDataLookup::weatherReady);
    ToolManagerDataLookup *lookup = ToolManagerDataLookup::sharedInstance();
    lookup->fetchWeather(QStringLiteral("x"), QStringLiteral("Sleepy Decoder"));
    // Kept now, because after the next fetch the lookup is concerned with a different process.
    const qint64 sleepy = lookup->decoderProcessId();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.decoders() + QStringLiteral("/sleepy_started")),
                             10000);

    // Started with the first decoder still running and without a stop in between; fetchWeather()
    // itself has to end the old run.
    lookup->fetchWeather(QStringLiteral("x"), QStringLiteral("Second Decoder"));
    QVERIFY(ready.wait(20000));
    QTest::qWait(300);
    // The replaced run must not announce a result of its own, not even late, which is what the 300
    // ms before this are for.
    QCOMPARE(ready.size(), 1);
    QCOMPARE(reading().temperature, 7.0f);
    // Checked without a further wait: the old process must be ended and reaped by now.
    QVERIFY(!processExists(sleepy));
}

// The decoder is handed the program's clock, as an instant in UTC.
void tst_ToolManagerDataLookup::decoderSeesTheProgramsTime_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("seen");
    const QTimeZone london("Europe/London");
    // London is on UTC in January, so the hour stays the same; the row also shows that the 250
    // milliseconds are passed on.
    QTest::newRow("winter") << QDateTime(QDate(2031, 1, 15), QTime(6, 30, 15, 250), london)
                            << "2031-01-15T06:30:15.250Z";
    // London is an hour ahead of UTC in July, so ten past midnight becomes 23:10 on the day
    // before. The date has to change along with the hour.
    QTest::newRow("summer time") << QDateTime(QDate(2019, 7, 4), QTime(0, 10), london)
                                 << "2019-07-03T23:10:00.000Z";
}

void tst_ToolManagerDataLookup::decoderSeesTheProgramsTime()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, seen);
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("clock_reporter.py")));
    auto clock = std::make_unique<ManualClock>(NivoTime::fromDateTime(now));
    // The shared manager takes over the clock. It is set before the fetch so that the decoder is
    // started with this time.
    TimeBaseManager::sharedInstance()->setClock(std::move(clock));
    NivoToolManager::sharedInstance();
    ToolManagerDataLookup *lookup = ToolManagerDataLookup::sharedInstance();
    QSignalSpy ready(lookup, &ToolManagerDataLookup::weatherReady);
    lookup->fetchWeather(QStringLiteral("x"), QStringLiteral("Clock Reporter"));
    // Waits for the run to end and not for the signal; the result must have been counted by then.
    QTRY_VERIFY_WITH_TIMEOUT(!lookup->isDecoderRunning(), 20000);
    QCOMPARE(ready.size(), 1);
    // This decoder reports the time it was given as its conditions text, so the string comes back
    // through the normal reading.
    QCOMPARE(reading().conditions, seen);
}

// How the run ends, and whether the decoder's helper ignores the request to end.
void tst_ToolManagerDataLookup::stoppingEndsWhatTheDecoderStarted_data()
{
    QTest::addColumn<bool>("timeOut");
    QTest::addColumn<QString>("address");
    QTest::newRow("stopped") << false << "x";
    QTest::newRow("timed out") << true << "x";
    QTest::newRow("stopped, helper ignores SIGTERM") << false << "stubborn";
}

void tst_ToolManagerDataLookup::stoppingEndsWhatTheDecoderStarted()
{
    QFETCH(bool, timeOut);
    QFETCH(QString, address);
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("spawning_decoder.py")));
    NivoToolManager::sharedInstance();
    SettingsStore::sharedInstance()->setBool(false, QStringLiteral("sendAdminEmail"));
    if (timeOut)
        ToolManagerDataLookup::setWatchMilliseconds(3000);
    ToolManagerDataLookup *lookup = ToolManagerDataLookup::sharedInstance();
    QSignalSpy ready(lookup, &ToolManagerDataLookup::weatherReady);
    lookup->fetchWeather(address, QStringLiteral("Spawning Decoder"));
    const qint64 decoder = lookup->decoderProcessId();
    const QString pidFile = folder.decoders() + QStringLiteral("/spawned_pid");
    // The decoder writes its helper's process id to this file, so waiting for it ensures that
    // there is a helper to check.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 10000);
    const qint64 helper = DecoderTestFolder::read(pidFile).toLongLong();
    // The helper must be alive at this point, or the checks for its end would prove nothing.
    QVERIFY(processRuns(helper));

    if (!timeOut)
        lookup->killAnyDecoders();
    // When stopped, the result may already have been counted; after a time-out it comes during the
    // wait.
    QVERIFY(ready.size() == 1 || ready.wait(20000));
    // A stopped run keeps the temperature printed so far, a timed-out one does not.
    QCOMPARE(reading().temperature_received, !timeOut);
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(decoder), 10000);
    // Ending the decoder alone is not enough: its helper must end too, even if it ignores SIGTERM.
    // A zombie passes, since the helper's new parent may never reap it.
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(helper), 10000);
    if (processExists(helper))   // a zombie nobody reaps: ended all the same
        ::kill(pid_t(helper), SIGKILL);
}

void tst_ToolManagerDataLookup::decoderThatCannotStartIsLogged()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    NivoToolManager::sharedInstance();
    // One argument longer than the system takes.
    QVERIFY(fetch(QString(200 * 1024, u'a'), QStringLiteral("Good Decoder")));
    // The fetch above still had to deliver a result, so a failed start ends in an empty reading
    // and not in silence.
    QVERIFY(!reading().temperature_received && !reading().pressure_received);
    QVERIFY(!ToolManagerDataLookup::sharedInstance()->isDecoderRunning());
    // The match ends before the system's own reason, which may vary.
    QVERIFY2(DecoderTestFolder::log().contains(
                 QStringLiteral("ERROR: The decoder 'Good Decoder' could not be started: ")),
             qPrintable(DecoderTestFolder::log().right(400)));
    // Only the identity query ever ran.
    QVERIFY(!DecoderTestFolder::read(folder.decoders() + QStringLiteral("/good_args.json"))
                 .contains("\"-W\""));
}

QTEST_GUILESS_MAIN(tst_ToolManagerDataLookup)
#include "tst_ToolManagerDataLookup.moc"
