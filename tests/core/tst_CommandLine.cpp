/*
 * Tests the command line on two levels. The parser is called directly with argument lists, good
 * and bad, and the built program is started as a child process to check its exit status, its
 * output and the files it leaves. Child runs mostly go through run with the display variables
 * taken out of the environment, and those that get as far as a profile use a temporary one. An
 * exit status of 2 stands for bad arguments, 1 for a start that is refused and 0 for an orderly
 * end.
 */
#include "base/NivoTime.h"
#include "core/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_CommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void badArguments_data();
    void badArguments();
    void goodArguments();
    void foldersBecomeAbsolute();
    void badArgumentExitsWithTwo_data();
    void badArgumentExitsWithTwo();
    void helpAndVersion();
    void headlessSmokeStart();
    void noDisplayPointsToHeadless();
    void secondStartOnTheSameProfileIsRefused();
    void lockOfACrashedRunDoesNotBlock();
    void guiStartUnderOffscreen();

private:
    // What is left of a finished child. The status is its exit code, -1 if it did not start or did
    // not finish in time, and -2 if it crashed; the negative values cannot be confused with an
    // exit code the tests expect.
    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };
    static Run run(const QStringList &arguments, const QProcessEnvironment &environment,
                   int timeoutMs = 60000);
    // The system environment without a display or a chosen Qt platform, so the results do not
    // depend on the desktop the tests run on.
    static QProcessEnvironment environment();
};

tst_CommandLine::Run tst_CommandLine::run(const QStringList &arguments,
                                          const QProcessEnvironment &env, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(NIVO_EXECUTABLE), arguments);
    Run result;
    // Also false when the program could not be started. The second wait lets the killed child end
    // before process is destroyed; the result then keeps its -1 and empty texts.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // The exit code means something only after a normal exit, so a crash gets its own value.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QProcessEnvironment tst_CommandLine::environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

void tst_CommandLine::badArguments_data()
{
    // Each row gives the arguments after the program name and a text the error has to contain.
    // That is mostly the option at fault, but for an unknown setting it is the key, as the option
    // alone would not tell the person what to correct.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "--frobnicate";
    QTest::newRow("stray word") << QStringList{"glasgow"} << "glasgow";
    QTest::newRow("cycles missing") << QStringList{"--cycles"} << "--cycles";
    QTest::newRow("cycles negative") << QStringList{"--cycles", "-1"} << "--cycles";
    QTest::newRow("cycles word") << QStringList{"--cycles=three"} << "--cycles";
    QTest::newRow("clock not a date") << QStringList{"--clock", "yesterday"} << "--clock";
    QTest::newRow("clock speed zero")
        << QStringList{"--clock", "2026-03-01T00:00:00@0"} << "--clock";
    QTest::newRow("clock speed word")
        << QStringList{"--clock", "2026-03-01T00:00:00@fast"} << "--clock";
    QTest::newRow("set without =") << QStringList{"--set", "kicker"} << "--set";
    QTest::newRow("set unknown key") << QStringList{"--set", "noSuchKey=1"} << "noSuchKey";
    QTest::newRow("set dictionary") << QStringList{"--set", "windowPositions1=x"} << "--set";
    QTest::newRow("profile empty") << QStringList{"--profile="} << "--profile";
    QTest::newRow("resources missing") << QStringList{"--resources"} << "--resources";
    QTest::newRow("headless with value") << QStringList{"--headless=yes"} << "--headless";
    QTest::newRow("verbose with value") << QStringList{"--verbose=1"} << "--verbose";
    // The word after --profile is itself an option and must not be taken as a folder name.
    // Otherwise the run would use a profile called "--cycles" and trip over a stray 0.
    QTest::newRow("profile followed by an option")
        << QStringList{"--profile", "--cycles", "0"} << "--profile";
    QTest::newRow("resources followed by -h") << QStringList{"--resources", "-h"} << "--resources";
    QTest::newRow("profile followed by --headless")
        << QStringList{"--profile", "--headless"} << "--profile";
}

void tst_CommandLine::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    LaunchOptions options;
    QString error;
    // The program name goes in front, since parse expects the complete list, as main receives it.
    QCOMPARE(CommandLine::parse(QStringList{"nivostat"} + arguments, &options, &error),
             CommandLine::Action::Error);
    QVERIFY2(error.contains(named), qPrintable(error));
    // The message is a single line without its own line end; the child tests below count exactly
    // one on the error output.
    QVERIFY(!error.contains(u'\n'));
}

void tst_CommandLine::goodArguments()
{
    LaunchOptions options;
    QString error;
    // Mixes both spellings, a value as the next word and a value after an equals sign. In
    // "--set=kicker=YES" the first sign ends the option and the second parts key from value.
    // "Oslo, Norway" keeps its comma and space.
    const QStringList arguments{"nivostat",
                                "--headless",
                                "--profile",
                                "/tmp/p",
                                "--resources=/r",
                                "--cycles",
                                "3",
                                "--clock",
                                "2026-03-01T00:00:00@300",
                                "--set",
                                "Location1=Oslo, Norway",
                                "--set=kicker=YES"};
    QCOMPARE(CommandLine::parse(arguments, &options, &error), CommandLine::Action::Run);
    QVERIFY(options.headless);
    QCOMPARE(options.profileDir, QStringLiteral("/tmp/p"));
    QCOMPARE(options.resourceDir, QStringLiteral("/r"));
    QCOMPARE(options.cycles, 3);
    QVERIFY(options.clockSet);
    QCOMPARE(options.clockSpeed, 300.0);
    // The text before the @ is the start and the number after it the speed, here 300. A start
    // without a time zone is read as local time, which is what the expected date uses.
    QCOMPARE(NivoTime::toDateTime(options.clockStart), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    QCOMPARE(options.settings.size(), 2);
    QCOMPARE(options.settings.at(0).second, QStringLiteral("Oslo, Norway"));
    QCOMPARE(options.settings.at(1).first, QStringLiteral("kicker"));
}

void tst_CommandLine::foldersBecomeAbsolute()
{
    const QString here = QDir::currentPath();
    // A relative folder gets the current path in front in either spelling: "p" becomes here +
    // "/p". Words that are not folders, such as "Location1=a" and "2", must come through unchanged
    // and in their places.
    const QStringList given{"nivostat", "--profile",   "p",        "--resources=r/s",
                            "--set",    "Location1=a", "--cycles", "2"};
    const QStringList expected{
        "nivostat", "--profile",   here + "/p", "--resources=" + here + "/r/s",
        "--set",    "Location1=a", "--cycles",  "2"};
    QCOMPARE(CommandLine::withAbsoluteFolders(given), expected);
}

void tst_CommandLine::badArgumentExitsWithTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::newRow("cycles word") << QStringList{"--cycles", "x"} << "--cycles";
    QTest::newRow("profile followed by an option")
        << QStringList{"--profile", "--headless", "--cycles", "0"} << "--profile";
}

void tst_CommandLine::badArgumentExitsWithTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    // The child inherits the current folder of the test. In an empty one, a folder made by mistake
    // from the arguments is sure to be noticed.
    QTemporaryDir workingDir;
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDir.path()));
    const Run result = run(arguments, environment());
    // Switched back before any check, because a failing QCOMPARE returns at once and would leave
    // the later tests in a folder that is deleted with workingDir.
    QDir::setCurrent(here);
    QCOMPARE(result.status, 2);
    QCOMPARE(result.err.count(u'\n'), 1);
    QVERIFY2(result.err.contains(named), qPrintable(result.err));
    // Nothing was made of the arguments: no profile folder named after the option.
    QCOMPARE(QDir(workingDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void tst_CommandLine::helpAndVersion()
{
    // Help is looked for on the standard output, not the error output, and counts as success.
    const Run help = run({QStringLiteral("--help")}, environment());
    QCOMPARE(help.status, 0);
    for (const char *option :
         {"--headless", "--profile", "--resources", "--cycles", "--clock", "--set", "--version"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
    const Run version = run({QStringLiteral("--version")}, environment());
    QCOMPARE(version.status, 0);
    // The build number, which headlessSmokeStart also expects in the settings file; the two checks
    // have to change together.
    QVERIFY(version.out.contains(QLatin1String("8989")));
}

void tst_CommandLine::headlessSmokeStart()
{
    // With zero cycles the program quits by itself after its start, so run gets an exit status
    // instead of reaching its time limit.
    QTemporaryDir profile;
    // --verbose: the quit's own console line shows that it was an orderly one.
    const Run result =
        run({QStringLiteral("--headless"), QStringLiteral("--verbose"), QStringLiteral("--profile"),
             profile.path(), QStringLiteral("--cycles"), QStringLiteral("0"),
             QStringLiteral("--set"), QStringLiteral("Location1=Oslo, Norway")},
            environment());
    QCOMPARE(result.status, 0);
    QVERIFY2(result.err.contains(QLatin1String("Setting up locations.")), qPrintable(result.err));
    QVERIFY(result.err.contains(QLatin1String("elcome to Nivostat!***")));
    QVERIFY(result.err.contains(QLatin1String("Nivo is quitting now.")));
    // Every per-user file stays under the profile.
    QFile conf(profile.path() + QStringLiteral("/config/Nivostat/Nivostat.conf"));
    // Read after the child has ended, so this is what the quit left on disk, including the
    // Location1 given with --set.
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(conf.readAll());
    QVERIFY(text.contains(QLatin1String("buildNumber=8989")));
    QVERIFY(text.contains(QLatin1String("Oslo, Norway")));
    QVERIFY(QFileInfo(profile.path() + QStringLiteral("/data/Nivostat")).isDir());
}

void tst_CommandLine::noDisplayPointsToHeadless()
{
    QTemporaryDir profile;
    // Neither a display nor --headless: the arguments are valid, so the status is 1 and not 2, and
    // the one line printed names the option that helps.
    const Run result = run({QStringLiteral("--profile"), profile.path()}, environment());
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err.count(u'\n'), 1);
    QVERIFY(result.err.contains(QLatin1String("--headless")));
}

void tst_CommandLine::secondStartOnTheSameProfileIsRefused()
{
    QTemporaryDir profile;
    // Started without --cycles, so it keeps running until it is told to end. run cannot be used
    // here, as it waits for the end.
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(QStringLiteral(NIVO_EXECUTABLE),
                {QStringLiteral("--headless"), QStringLiteral("--verbose"),
                 QStringLiteral("--profile"), profile.path()});
    QVERIFY(first.waitForStarted());
    // Wait until the first run is up (its welcome line is the last start-up entry).
    QByteArray firstErr;
    // The macro evaluates this expression again and again. Each read empties the buffer, so the
    // pieces are added up; the words might otherwise be split between two reads and never match.
    QTRY_VERIFY_WITH_TIMEOUT((firstErr += first.readAllStandardError()).contains("elcome to"),
                             30000);

    // Runs without --verbose, so the refusal is the only line on its error output.
    const Run second = run({QStringLiteral("--headless"), QStringLiteral("--profile"),
                            profile.path(), QStringLiteral("--cycles"), QStringLiteral("0")},
                           environment());
    QCOMPARE(second.status, 1);
    QCOMPARE(second.err.count(u'\n'), 1);
    QVERIFY(second.err.contains(QLatin1String("already running")));

    first.terminate();   // SIGTERM: an orderly quit
    QVERIFY(first.waitForFinished(30000));
    // A process ended by an unhandled SIGTERM would be reported as a crash, so a normal exit shows
    // that the program dealt with the signal itself.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    firstErr += first.readAllStandardError();
    QVERIFY(firstErr.contains("Nivo is quitting now."));
}

void tst_CommandLine::lockOfACrashedRunDoesNotBlock()
{
    QTemporaryDir profile;
    const QString dataHome = profile.path() + QStringLiteral("/data/Nivostat");
    QDir().mkpath(dataHome);
    {
        // A child that takes the lock and dies without releasing it.
        QProcess crasher;
        crasher.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
        QVERIFY(crasher.waitForStarted());
        // Taken while QProcess still knows the child: after waitForFinished it would return 0.
        const qint64 deadPid = crasher.processId();
        QVERIFY(crasher.waitForFinished());
        QFile lock(dataHome + QStringLiteral("/nivostat.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The layout QLockFile reads: process id, program name, host name. The host has to be this
        // machine, because only here can the lock's process id be found to belong to no running
        // process.
        lock.write(QByteArray::number(deadPid) + "\nnivostat\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
    }
    const Run result = run({QStringLiteral("--headless"), QStringLiteral("--profile"),
                            profile.path(), QStringLiteral("--cycles"), QStringLiteral("0")},
                           environment());
    QVERIFY2(result.status == 0, qPrintable(result.err));
}

void tst_CommandLine::guiStartUnderOffscreen()
{
    QTemporaryDir profile;
    QProcessEnvironment env = environment();
    // Qt's offscreen platform lets the windowed start run without a display, so --headless is left
    // out on purpose.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run result = run({QStringLiteral("--verbose"), QStringLiteral("--profile"),
                            profile.path(), QStringLiteral("--cycles"), QStringLiteral("0")},
                           env);
    QCOMPARE(result.status, 0);
    QVERIFY(result.err.contains(QLatin1String("Nivo is quitting now.")));
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
