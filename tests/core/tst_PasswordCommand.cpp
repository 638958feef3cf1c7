/*
 * Runs the built command line program in child processes and checks its exit status, its output
 * and the secrets file it leaves behind. One data-driven test covers passwords that are accepted,
 * the other covers calls that are refused. Both build a throwaway profile, take a child
 * environment from environment(), hand arguments and input to run(), and judge the returned Run.
 * The profile directory must outlive the checks, because the files are read back from it after the
 * child has ended.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// "nivostat password smtp|ftp", run as a user runs it: the password on standard input, the
// secret store's file where no keyring service runs.
class tst_PasswordCommand final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storesThePassword_data();
    void storesThePassword();
    void refusesBadUse_data();
    void refusesBadUse();

private:
    struct Run
    {
        // Stays -1 when the child does not start or has to be killed after the time limit, and
        // becomes -2 when it crashes. Neither value can match the 0, 1 or 2 that the tests expect,
        // so such a run fails the comparison.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    static Run run(const QStringList &arguments, const QByteArray &input,
                   const QProcessEnvironment &environment);
    static QProcessEnvironment environment(bool sessionBus);
};

tst_PasswordCommand::Run tst_PasswordCommand::run(const QStringList &arguments,
                                                  const QByteArray &input,
                                                  const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(NIVO_EXECUTABLE), arguments);
    Run result;
    if (!process.waitForStarted(30000))
        return result;
    process.write(input);
    // Closing the channel gives the child its end of file once the pending bytes are written. The
    // "empty input" row depends on this, as a child reading an empty but open pipe would wait for
    // more.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        // The second wait collects the killed child, so that the QProcess is not destroyed while
        // its process still runs.
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// No display; either the file store asked for, or a session bus that is not there at all.
QProcessEnvironment tst_PasswordCommand::environment(bool sessionBus)
{
    // The inherited variables are kept except those removed or replaced here, so a display or
    // store choice in the developer's own shell does not change the result.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NIVO_SECRET_STORE"})
        env.remove(QLatin1String(name));
    // True selects the file store by name. False leaves that choice unset and points the bus
    // address at a socket path that does not exist, so the program has to find its own way to the
    // file.
    if (sessionBus)
        env.insert(QStringLiteral("NIVO_SECRET_STORE"), QStringLiteral("file"));
    else
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/nivostat-test-bus"));
    return env;
}

void tst_PasswordCommand::storesThePassword_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("fileStoreAskedFor");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("stored");
    QTest::newRow("smtp") << "smtp" << QByteArray("s3cret-Smtp\n") << true << "Nivo SMTP Password"
                          << "s3cret-Smtp";
    QTest::newRow("ftp, no line end")
        << "ftp" << QByteArray("ftp pass word") << true << "Nivo FTP Password"
        << "ftp pass word";
    // Only the first line counts, and its CR goes too: "crlf-pass\r\nsecond line\n" must be stored
    // as "crlf-pass".
    QTest::newRow("CR LF line end")
        << "smtp" << QByteArray("crlf-pass\r\nsecond line\n") << true << "Nivo SMTP Password"
        << "crlf-pass";
    QTest::newRow("no session bus: the keyring fails fast, the file takes it")
        << "smtp" << QByteArray("no-bus-pass\n") << false << "Nivo SMTP Password"
        << "no-bus-pass";
}

void tst_PasswordCommand::storesThePassword()
{
    QFETCH(QString, which);
    QFETCH(QByteArray, input);
    QFETCH(bool, fileStoreAskedFor);
    QFETCH(QString, account);
    QFETCH(QString, stored);
    QTemporaryDir profile;
    // A running program's lock does not stop the command.
    QDir().mkpath(profile.filePath(QStringLiteral("data/Nivostat")));
    QLockFile lock(profile.filePath(QStringLiteral("data/Nivostat/nivostat.lock")));
    // Held by this process until the test returns, so the child meets a lock whose owner is alive.
    QVERIFY(lock.tryLock(0));

    const Run result =
        run({QStringLiteral("--profile"), profile.path(), QStringLiteral("password"), which}, input,
            environment(fileStoreAskedFor));
    QVERIFY2(result.status == 0, result.err.constData());
    const QString path = profile.filePath(QStringLiteral("config/Nivostat/secrets.json"));
    // The command has to tell the user which file took the password.
    QVERIFY(result.out.contains(QFile::encodeName(path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object();
    // Comparing the whole key list also catches a second entry, for instance one written under the
    // other account's name.
    QCOMPARE(entries.keys(), QStringList{account});
    QCOMPARE(entries.value(account).toString(), stored);
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: owner read and write, nothing
    // for group or others.
    QCOMPARE(status.st_mode & 0777, mode_t(0600));

    // The password shows nowhere else.
    QVERIFY(!result.out.contains(stored.toUtf8()));
    QVERIFY(!result.err.contains(stored.toUtf8()));
    QFile settings(profile.filePath(QStringLiteral("config/Nivostat/Nivostat.conf")));
    // The settings file need not exist after this command; it is searched only when it can be
    // opened.
    if (settings.open(QIODevice::ReadOnly))
        QVERIFY(!settings.readAll().contains(stored.toUtf8()));
}

void tst_PasswordCommand::refusesBadUse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    // Wrong arguments end with status 2 although the input is usable; the rows below with good
    // arguments but no password end with 1.
    QTest::newRow("no account") << QStringList{"password"} << QByteArray("x\n") << 2;
    QTest::newRow("unknown account") << QStringList{"password", "pop3"} << QByteArray("x\n") << 2;
    QTest::newRow("two accounts") << QStringList{"password", "smtp", "ftp"} << QByteArray("x\n")
                                  << 2;
    QTest::newRow("empty input") << QStringList{"password", "smtp"} << QByteArray() << 1;
    QTest::newRow("empty line") << QStringList{"password", "smtp"} << QByteArray("\n") << 1;
}

void tst_PasswordCommand::refusesBadUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QTemporaryDir profile;
    const Run result = run(QStringList{QStringLiteral("--profile"), profile.path()} + arguments,
                           input, environment(true));
    QCOMPARE(result.status, status);
    // One line end means a one-line message, with no usage text or stray warnings around it.
    QCOMPARE(result.err.count('\n'), 1);
    // A refused call must not leave even an empty secrets file.
    QVERIFY(!QFile::exists(profile.filePath(QStringLiteral("config/Nivostat/secrets.json"))));
}

// Runs the tests under a QCoreApplication, so they need no display themselves.
QTEST_GUILESS_MAIN(tst_PasswordCommand)
#include "tst_PasswordCommand.moc"
