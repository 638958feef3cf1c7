/*
 * Builds a temporary decoder folder for each test, lets NivoToolManager scan it, and compares the
 * registered decoders, the registry file and the log with what the fixture scripts should give.
 * The tests rely on the scan happening in the first sharedInstance() call, so scripts, identity
 * outputs and time limits have to be in place before it. The kicker tests put a recording script
 * where the restart helper belongs and read back the files it leaves. Since the manager is a
 * shared instance, each test creates its DecoderTestFolder before touching it.
 */
#include "DecoderTestFolder.h"
#include "base/NivoPaths.h"
#include "sources/DecoderRegistryFile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {
// The registry file as Python's plistlib reads it, as JSON.
QJsonArray registryAsPythonReadsIt()
{
    // Python's own plist parser checks the file independently of the C++ code that wrote it. With
    // -c, sys.argv[0] is "-c", so the registry path arrives as sys.argv[1].
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, plistlib, sys\n"
                                 "print(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))"),
                  DecoderRegistryFile::path()});
    // waitForFinished() is also false when Python could not be started. The empty array returned
    // then fails the caller's size check.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Keeps the registry's order, which the comparisons below depend on. As it goes through
// sharedInstance(), it can be the call that sets off the scan.
QStringList registeredNames()
{
    QStringList names;
    for (const QVariantMap &tool : NivoToolManager::sharedInstance()->registeredDecoders())
        names << tool.value(QStringLiteral("decoderName")).toString();
    return names;
}

bool processExists(qint64 pid)
{
    // Signal 0 delivers nothing and only tests whether the process can be signalled. The check for
    // pid > 0 matters because kill() takes 0 as the caller's own process group and -1 as every
    // process it may signal. A zombie still counts as existing.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}
}   // namespace

class tst_NivoToolManager final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void identity_data();
    void identity();
    void registryEntryAndFile();
    void skipsWhatIsNotAnExecutableFile();
    void firstOfTwoNamesWins();
    void emptyFolder();
    void hangingIdentityDoesNotStopTheScan();
    void decodersThatCannotStartAreLogged();
    void kicker();
    void kickerOff();
    void noKickerUnderSystemd();
};

void tst_NivoToolManager::cleanup()
{
    // The limit is static and outlives a test, so the 3000 ms set by
    // hangingIdentityDoesNotStopTheScan() would otherwise apply to later scans. Qt Test calls
    // cleanup() after each test function and data row, failed ones included.
    NivoToolManager::setIdentityMilliseconds(NivoToolManager::defaultIdentityMilliseconds);
}

// Identity outputs printed by a real decoder (frame_printer.sh prints "<its path>.id").
void tst_NivoToolManager::identity_data()
{
    // The name column is compared only for rows that are registered; rejected rows carry an empty
    // one.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("name");

    // The baseline: a line end before the key, version 1 and a quoted name. The rows below mostly
    // change one thing about it.
    QTest::newRow("version 1") << QByteArray("\nprotocolversion: 1\ndecodername: \"Alpha\"\n")
                               << true << "Alpha";
    QTest::newRow("CR LF and blanks")
        << QByteArray("\r\nprotocolversion:  1\r\ndecodername:\t\"Alpha Two\"\r\n") << true
        << "Alpha Two";
    QTest::newRow("version 2") << QByteArray("\nprotocolversion: 2\ndecodername: \"Beta\"\n")
                               << false << "";
    // The key needs some character in front of it, so output that starts directly with the key is
    // refused. The next row shows that this character need not be a line end.
    QTest::newRow("version at the first character")
        << QByteArray("protocolversion: 1\ndecodername: \"Gamma\"\n") << false << "";
    QTest::newRow("any leading character")
        << QByteArray("#protocolversion: 1\ndecodername: \"Gamma\"\n") << true << "Gamma";
    QTest::newRow("no blank after the colon")
        << QByteArray("\nprotocolversion:1\ndecodername: \"Delta\"\n") << false << "";
    // The version must be followed by something: a 1 as the very last byte does not count, though
    // the name before it is well formed.
    QTest::newRow("version at the end without a line end")
        << QByteArray("\ndecodername: \"Eps\"\nprotocolversion: 1") << false << "";
    QTest::newRow("no name") << QByteArray("\nprotocolversion: 1\n") << false << "";
    // An empty name differs from a missing one: the decoder is registered, and getToolPath() finds
    // it under the empty string.
    QTest::newRow("empty name") << QByteArray("\nprotocolversion: 1\ndecodername: \"\"\n") << true
                                << "";
    // The bytes c3 ab sit in the author's name, away from the version and the decoder name, and
    // still the whole decoder is refused.
    QTest::newRow("byte above 127")
        << QByteArray("\nprotocolversion: 1\ndecodername: \"Zeta\"\nauthorname: \"Zo\xc3\xab\"\n")
        << false << "";
    QTest::newRow("empty output") << QByteArray() << false << "";
}

void tst_NivoToolManager::identity()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, registered);
    QFETCH(QString, name);

    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("frame_printer.sh"), QStringLiteral("printer")));
    // Has to be written before sharedInstance() below, because the scan runs the printer and the
    // printer reads this file.
    QVERIFY(DecoderTestFolder::write(folder.decoders() + QStringLiteral("/printer.id"), output));
    NivoToolManager *manager = NivoToolManager::sharedInstance();
    // One script in the folder means the count is either 1 or 0, so a refused identity must leave
    // no entry behind.
    QCOMPARE(manager->getNumberOfDecoders(), registered ? 1 : 0);
    if (registered) {
        QCOMPARE(registeredNames(), QStringList{name});
        QCOMPARE(manager->getToolPath(name), folder.decoders() + QStringLiteral("/printer"));
        QVERIFY(DecoderTestFolder::log().contains(QStringLiteral("Registered ") + name));
    } else {
        QVERIFY(!DecoderTestFolder::log().contains(QStringLiteral("Registered")));
    }
    // The version line is logged whether or not the scan found a usable decoder.
    QVERIFY(DecoderTestFolder::log().contains(QStringLiteral("Nivo ToolManager Version 103.")));
}

void tst_NivoToolManager::registryEntryAndFile()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    QVERIFY(folder.add(QStringLiteral("second_decoder.py")));
    NivoToolManager *manager = NivoToolManager::sharedInstance();
    // The entries follow the file names: good_decoder.py comes before second_decoder.py.
    QCOMPARE(registeredNames(),
             QStringList({QStringLiteral("Good Decoder"), QStringLiteral("Second Decoder")}));
    QCOMPARE(manager->getToolPath(QStringLiteral("Good Decoder")),
             folder.decoders() + QStringLiteral("/good_decoder.py"));
    // Names are matched exactly. A different case or a mere beginning of the name gives an empty
    // path, not the nearest decoder.
    QVERIFY(manager->getToolPath(QStringLiteral("good decoder")).isEmpty());
    QVERIFY(manager->getToolPath(QStringLiteral("Good")).isEmpty());

    // The identity query runs in the decoders' working folder, never in the resources.
    const QJsonObject args =
        DecoderTestFolder::readJson(folder.decoders() + QStringLiteral("/good_args.json")).object();
    // The fixture records the arguments of its latest run. After a scan alone that is the identity
    // query, which passes -V and nothing else.
    QCOMPARE(args.value(QStringLiteral("argv")).toArray(), QJsonArray{QStringLiteral("-V")});
    // Both sides are resolved to canonical paths, so a symbolic link in the temporary folder's
    // path does not make equal folders look different.
    QCOMPARE(QFileInfo(args.value(QStringLiteral("cwd")).toString()).canonicalFilePath(),
             QFileInfo(NivoPaths::decoderWorkingDir()).canonicalFilePath());
    QVERIFY(
        !NivoPaths::decoderWorkingDir().startsWith(folder.path() + QStringLiteral("/resources")));

    QCOMPARE(DecoderRegistryFile::path(),
             folder.path() + QStringLiteral("/data/Nivostat/NivoData/NivoDecoders.plist"));
    const QJsonArray file = registryAsPythonReadsIt();
    // Also catches a failed Python run, which gives an empty array.
    QCOMPARE(file.size(), 2);
    const QJsonObject good = file.at(0).toObject();
    QCOMPARE(good.value(QStringLiteral("decoderPath")).toString(),
             folder.decoders() + QStringLiteral("/good_decoder.py"));
    QCOMPARE(good.value(QStringLiteral("decoderName")).toString(), QStringLiteral("Good Decoder"));
    QCOMPARE(good.value(QStringLiteral("decoderVersion")).toString(), QStringLiteral("1.2"));
    QCOMPARE(good.value(QStringLiteral("decoderAuthor")).toString(),
             QStringLiteral("A. N. Author"));
    QCOMPARE(good.value(QStringLiteral("decoderComment")).toString(),
             QStringLiteral("Fixture with spaces"));
    const QJsonObject second = file.at(1).toObject();
    // The second fixture reports no author and no comment. toString() gives an empty string for an
    // absent key as well as for an empty value, so both forms pass here.
    QCOMPARE(second.value(QStringLiteral("decoderAuthor")).toString(), QString());
    QCOMPARE(second.value(QStringLiteral("decoderComment")).toString(), QString());

    // Keys in ascending order, as the platform writes them.
    const QByteArray xml = DecoderTestFolder::read(DecoderRegistryFile::path());
    const char *keys[] = {"decoderAuthor", "decoderComment", "decoderName", "decoderPath",
                          "decoderVersion"};
    // Starting at -1 makes a missing key fail even in first place: indexOf() then returns -1,
    // which is not greater than -1. Each later key must first occur after the one before it.
    qsizetype previous = -1;
    for (const char *key : keys) {
        const qsizetype at = xml.indexOf(QByteArray("<key>") + key + "</key>");
        QVERIFY2(at > previous, key);
        previous = at;
    }
}

void tst_NivoToolManager::skipsWhatIsNotAnExecutableFile()
{
    DecoderTestFolder folder;
    // Four entries that must be passed over: a hidden file, a file without execute permission, a
    // folder and a dangling link. The one proper decoder added last shows that they do not end the
    // scan.
    QVERIFY(folder.add(QStringLiteral("frame_printer.sh"), QStringLiteral(".hidden")));
    QVERIFY(folder.add(QStringLiteral("frame_printer.sh"), QStringLiteral("plain")));
    // Setting just these two permissions clears the execute bits, while the content stays that of
    // a working decoder.
    QVERIFY(QFile::setPermissions(folder.decoders() + QStringLiteral("/plain"),
                                  QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QDir().mkpath(folder.decoders() + QStringLiteral("/folder.d")));
    // The first argument is the target, which is never created, so the link "dangling" leads
    // nowhere.
    QVERIFY(QFile::link(folder.decoders() + QStringLiteral("/missing"),
                        folder.decoders() + QStringLiteral("/dangling")));
    QVERIFY(folder.add(QStringLiteral("second_decoder.py")));
    QCOMPARE(registeredNames(), QStringList{QStringLiteral("Second Decoder")});
}

void tst_NivoToolManager::firstOfTwoNamesWins()
{
    DecoderTestFolder folder;
    // Both copies report the same decoder name. The b file is added first, so a result of
    // a_printer shows that the file name decides and not the order of creation.
    QVERIFY(folder.add(QStringLiteral("frame_printer.sh"), QStringLiteral("b_printer")));
    QVERIFY(folder.add(QStringLiteral("frame_printer.sh"), QStringLiteral("a_printer")));
    NivoToolManager *manager = NivoToolManager::sharedInstance();
    // The second decoder stays in the registry; the clash is settled only when a path is looked up
    // by name.
    QCOMPARE(manager->getNumberOfDecoders(), 2);
    QCOMPARE(manager->getToolPath(QStringLiteral("Frame Printer")),
             folder.decoders() + QStringLiteral("/a_printer"));
}

void tst_NivoToolManager::emptyFolder()
{
    DecoderTestFolder folder;
    QCOMPARE(NivoToolManager::sharedInstance()->getNumberOfDecoders(), 0);
    // With nothing registered, the registry file is not created at all, not even as an empty list.
    QVERIFY(!QFile::exists(DecoderRegistryFile::path()));
}

void tst_NivoToolManager::hangingIdentityDoesNotStopTheScan()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("hang_identity.py")));
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    // Must be set before the first sharedInstance() call, which runs the identity queries. The log
    // line checked below gives the same limit as 3 seconds.
    NivoToolManager::setIdentityMilliseconds(3000);
    // The event loop keeps running during the scan; a caller reached from it finds the
    // registry being built instead of starting a second scan.
    NivoToolManager *duringScan = nullptr;
    // The timer can fire only if the scan lets events through. If the scan blocked instead,
    // duringScan would still be null at the comparison below.
    QTimer::singleShot(50, [&duringScan] { duringScan = NivoToolManager::sharedInstance(); });
    QCOMPARE(registeredNames(), QStringList{QStringLiteral("Good Decoder")});
    QCOMPARE(duringScan, NivoToolManager::sharedInstance());
    // The version line is written once per scan, so a count of 1 shows that the nested call did
    // not begin another.
    QCOMPARE(DecoderTestFolder::log().count(QStringLiteral("Nivo ToolManager Version")), 1);
    QVERIFY(DecoderTestFolder::log().contains(
        QStringLiteral("Decoder 'hang_identity.py' did not answer within 3 seconds and is not "
                       "used.")));
}

void tst_NivoToolManager::decodersThatCannotStartAreLogged()
{
    DecoderTestFolder folder;
    QVERIFY(folder.add(QStringLiteral("broken_interpreter.py")));
    QVERIFY(folder.add(QStringLiteral("good_decoder.py")));
    QCOMPARE(registeredNames(), QStringList{QStringLiteral("Good Decoder")});
    // The match stops at the bracket because the reason that follows comes from the system and may
    // vary.
    QVERIFY2(DecoderTestFolder::log().contains(
                 QStringLiteral("Decoder 'broken_interpreter.py' could not be started (")),
             qPrintable(DecoderTestFolder::log()));

    // A search text longer than the system takes as one argument.
    const QString searchText(200 * 1024, u's');
    // 200 * 1024 is 204800 bytes, while Linux takes at most 131072 in one argument with 4 KB
    // pages. The decoder is registered normally, so the failure comes only when the lookup is
    // started, and the caller gets an empty result.
    QVERIFY(NivoToolManager::sharedInstance()->getLocationLookup(searchText).isEmpty());
    const QString log = DecoderTestFolder::log();
    QVERIFY2(log.contains(QStringLiteral("Decoder Good Decoder could not be started for the "
                                         "lookup: ")),
             qPrintable(log.right(600)));
    // A decoder that never started must not be reported a second time as one that was too slow.
    QVERIFY(!log.contains(QLatin1String("did not finish the lookup")));
    QVERIFY(log.size() < 4 * LogManager::entryLimit);   // the search text is not logged whole
}

void tst_NivoToolManager::kicker()
{
    DecoderTestFolder folder;
    const QString support = folder.resources() + QStringLiteral("/Support_Applications");
    // launchKicker() runs reboot_nivo.py from this folder, so the recorder takes that name and
    // writes down how it was called.
    QVERIFY(DecoderTestFolder::copy(QStringLiteral("kicker_recorder.py"),
                                    support + QStringLiteral("/reboot_nivo.py")));
    // Needed for launchKicker() to start anything; kickerOff() is the same arrangement without
    // this line.
    SettingsStore::sharedInstance()->setBool(true, QStringLiteral("kicker"));
    NivoToolManager *manager = NivoToolManager::sharedInstance();

    manager->launchKicker();
    // The kicker runs on its own, so its record appears some time after launchKicker() has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(support + QStringLiteral("/kicker.json")), 20000);
    QVERIFY(manager->isKickerRunning());
    const qint64 pid = manager->kickerProcessId();
    QVERIFY(DecoderTestFolder::log().contains(QStringLiteral("Launching kicker")));

    const QJsonObject record =
        DecoderTestFolder::readJson(support + QStringLiteral("/kicker.json")).object();
    // The kicker is given the program's full path and then the program's own arguments without the
    // first, which is how the program was called. A test run with -v2 would give the path and
    // "-v2".
    QJsonArray expected{QCoreApplication::applicationFilePath()};
    for (const QString &argument : QCoreApplication::arguments().mid(1))
        expected.append(argument);
    QCOMPARE(record.value(QStringLiteral("argv")).toArray(), expected);
    QCOMPARE(QFileInfo(record.value(QStringLiteral("cwd")).toString()).canonicalFilePath(),
             QFileInfo(support).canonicalFilePath());
    // The kicker is a direct child of this process, not a detached one.
    QCOMPARE(qint64(record.value(QStringLiteral("ppid")).toInteger()),
             qint64(QCoreApplication::applicationPid()));

    manager->launchKicker();   // already running: nothing new
    QCOMPARE(manager->kickerProcessId(), pid);
    QCOMPARE(DecoderTestFolder::log().count(QStringLiteral("Launching kicker")), 1);

    // Expected to return only when the kicker has ended, since the checks after it do not wait.
    manager->quitKicker();
    QVERIFY(!manager->isKickerRunning());
    QVERIFY(DecoderTestFolder::log().contains(QStringLiteral("Quitting kicker")));
    // The recorder writes the number of the signal it received, "15" on Linux. SIGKILL cannot be
    // caught, so this file also shows that the kicker was asked to end and had time to react.
    QCOMPARE(DecoderTestFolder::read(support + QStringLiteral("/kicker_ended")),
             QByteArray::number(SIGTERM));
    // Stricter than it looks: a zombie would still count as existing, so the child must have been
    // reaped too.
    QVERIFY(!processExists(pid));
    // With no kicker left, another call changes nothing and logs nothing.
    manager->quitKicker();
    QCOMPARE(DecoderTestFolder::log().count(QStringLiteral("Quitting kicker")), 1);
}

void tst_NivoToolManager::kickerOff()
{
    DecoderTestFolder folder;
    const QString support = folder.resources() + QStringLiteral("/Support_Applications");
    QVERIFY(DecoderTestFolder::copy(QStringLiteral("kicker_recorder.py"),
                                    support + QStringLiteral("/reboot_nivo.py")));
    NivoToolManager *manager = NivoToolManager::sharedInstance();
    manager->launchKicker();
    // The script is in place but the setting was not turned on, and that alone must keep the
    // kicker from starting.
    QVERIFY(!manager->isKickerRunning());
    QVERIFY(!DecoderTestFolder::log().contains(QStringLiteral("Launching kicker")));
}

// systemd restarts the service itself: one restarter, not two.
void tst_NivoToolManager::noKickerUnderSystemd()
{
    DecoderTestFolder folder;
    const QString support = folder.resources() + QStringLiteral("/Support_Applications");
    QVERIFY(DecoderTestFolder::copy(QStringLiteral("kicker_recorder.py"),
                                    support + QStringLiteral("/reboot_nivo.py")));
    SettingsStore::sharedInstance()->setBool(true, QStringLiteral("kicker"));
    // systemd sets INVOCATION_ID for the services it starts, so its presence makes this process
    // look like one. The kicker setting is on, which leaves the variable as the only reason not to
    // launch.
    qputenv("INVOCATION_ID", "0123456789abcdef0123456789abcdef");
    NivoToolManager *manager = NivoToolManager::sharedInstance();
    manager->launchKicker();
    // Removed before the checks, because a failing QVERIFY returns at once and would leave the
    // variable set for the rest of the program.
    qunsetenv("INVOCATION_ID");
    QVERIFY(!manager->isKickerRunning());
    QVERIFY(!DecoderTestFolder::log().contains(QStringLiteral("Launching kicker")));
    QVERIFY(DecoderTestFolder::log().contains(QStringLiteral("Started by systemd")));
}

// Provides a QCoreApplication without needing a display; the timers and processes above depend on
// its event loop.
QTEST_GUILESS_MAIN(tst_NivoToolManager)
#include "tst_NivoToolManager.moc"
