/*
 * Runs the built program with its data commands on a temporary profile and compares the data
 * folder before and after, byte for byte. init writes two month files, for locations 1 and 2; each
 * test then backs up, damages, removes or restores them and checks the exit status, the messages
 * and the files. A refused command must leave the folder exactly as it was. Status 1 stands for a
 * refusal or for problems found, 2 for an unknown command word.
 */
#include "DataStoreTestProfile.h"
#include "base/NivoPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <memory>

namespace {
// Maps each file's path within the folder to its bytes, so two states can be compared in one step.
// A missing folder gives an empty map; files that cannot be read and empty folders do not appear.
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

// The data folder's command words as a script runs them: generate-test-archive and
// data check|backup|restore, each refusing what would lose readings.
class tst_DataCommands final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void testArchiveRefusesAProfileWithReadings();
    void backupWipeRestore();
    void restoreAsksFirst();
    void restoreRefusedWhileTheProgramRuns();
    void restoreOfACutBackupChangesNothing();
    void checkNamesProblems();

private:
    // Runs the program on the test's profile; the exit status.
    int run(const QStringList &arguments, const QByteArray &input = {});
    QString backupPath() const { return profile->path(QStringLiteral("backup.tar.gz")); }

    std::unique_ptr<DataStoreTestProfile> profile;
    // Output of the latest run; each finished run replaces it, so it has to be checked before the
    // next one. A run that fails to start or to finish leaves the old texts in place.
    QByteArray out;
    QByteArray err;
};

void tst_DataCommands::init()
{
    // Gives location 1 a part of February 2007 and location 2 its January, the two files the
    // counts in the tests below refer to.
    profile = std::make_unique<DataStoreTestProfile>();
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2, 500));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(1, 2007, 1));
}

void tst_DataCommands::cleanup()
{
    profile.reset();
}

// Returns the exit code, or -1 if the program did not start, -2 if it ran longer than two minutes
// and -3 if it crashed.
int tst_DataCommands::run(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral(NIVO_EXECUTABLE),
                  QStringList{QStringLiteral("--profile"), profile->path(),
                              QStringLiteral("--resources"), QStringLiteral(NIVO_RESOURCES_DIR)} +
                      arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.write(input);
    // Closing the channel gives the program an end of input. Without it, a question that gets no
    // answer would wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        return -2;
    out = process.readAllStandardOutput();
    err = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

void tst_DataCommands::testArchiveRefusesAProfileWithReadings()
{
    // The two months written by init are readings that the command must not touch without --force.
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    QCOMPARE(run({QStringLiteral("generate-test-archive")}), 1);
    QVERIFY2(err.contains("already holds readings"), err.constData());
    QVERIFY2(err.contains("--force"), err.constData());
    QCOMPARE(contentsOf(profile->dataDir()), before);

    QCOMPARE(run({QStringLiteral("generate-test-archive"), QStringLiteral("--force")}), 0);
    const QMap<QString, QByteArray> after = contentsOf(profile->dataDir());
    // Three locations with 48 months each give 144 new files. The sum only fits if none of them
    // took the place of one of the two 2007 files.
    QCOMPARE(after.size(), before.size() + 3 * 48);
    // Months outside the generated years are left as they were.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(after.value(it.key()), it.value());
    QVERIFY(after.contains(QStringLiteral("Location3/2004/12_Nivo_Data.xml")));
    QVERIFY2(out.contains("Test archive for location 3 generated."), out.constData());
}

void tst_DataCommands::backupWipeRestore()
{
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("backup"), backupPath()}), 0);
    // The backup lies outside the data folder and survives this; --yes then answers the question
    // in advance.
    QVERIFY(QDir(profile->dataDir()).removeRecursively());
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("restore"), backupPath(),
                  QStringLiteral("--yes")}),
             0);
    QVERIFY2(out.contains("Restored 2 files"), out.constData());
    QCOMPARE(contentsOf(profile->dataDir()), before);
}

void tst_DataCommands::restoreAsksFirst()
{
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("backup"), backupPath()}), 0);
    // Location 1's February now differs from the one in the backup, while location 2's January is
    // the same, so the question speaks of 1 file replaced.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2, 900));
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("restore"), backupPath()}, "no\n"), 1);
    QVERIFY2(err.contains("nothing was restored"), err.constData());
    QVERIFY2(out.contains("1 replacing a file there"), out.constData());
    QCOMPARE(contentsOf(profile->dataDir()), before);
    // No answer at all is no.
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("restore"), backupPath()}), 1);
    QCOMPARE(contentsOf(profile->dataDir()), before);
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("restore"), backupPath()}, "yes\n"), 0);
    // before holds the longer February written after the backup, so a restore that took place has
    // to differ from it.
    QVERIFY(contentsOf(profile->dataDir()) != before);
}

void tst_DataCommands::restoreRefusedWhileTheProgramRuns()
{
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("backup"), backupPath()}), 0);
    // Leaves something for a restore to bring back; if the command went ahead in spite of the
    // lock, the folder would no longer match before.
    QVERIFY(QDir(profile->dataDir() + QStringLiteral("/Location2")).removeRecursively());
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    // The lock a running program holds on the profile.
    QLockFile running(NivoPaths::dataHome() + QStringLiteral("/nivostat.lock"));
    // Taken without waiting. The test process holding it is alive, so the program cannot pass it
    // over as a leftover of a crashed run.
    QVERIFY(running.tryLock(0));
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("restore"), backupPath(),
                  QStringLiteral("--yes")}),
             1);
    QVERIFY2(err.contains("another Nivostat is already running"), err.constData());
    QCOMPARE(run({QStringLiteral("generate-test-archive"), QStringLiteral("--force")}), 1);
    QCOMPARE(contentsOf(profile->dataDir()), before);
    running.unlock();
    // The same command succeeds once the lock is gone, which shows that the lock alone stopped it.
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("restore"), backupPath(),
                  QStringLiteral("--yes")}),
             0);
}

void tst_DataCommands::restoreOfACutBackupChangesNothing()
{
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("backup"), backupPath()}), 0);
    QFile file(backupPath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Keeps the first two thirds, so the archive starts well and breaks off later. The damage has
    // to be found before the first file is written.
    QVERIFY(file.resize(file.size() * 2 / 3));
    file.close();
    QVERIFY(QDir(profile->dataDir() + QStringLiteral("/Location2")).removeRecursively());
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    // --yes rules out the question as the reason for the refusal.
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("restore"), backupPath(),
                  QStringLiteral("--yes")}),
             1);
    QVERIFY2(err.contains("The backup is incomplete"), err.constData());
    QCOMPARE(contentsOf(profile->dataDir()), before);
}

void tst_DataCommands::checkNamesProblems()
{
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("check")}), 0);
    QVERIFY2(out.contains("Checked 2 month files: no problems."), out.constData());
    // The span of location 1's February: 500 quarter hours are 125 hours, or 5 days and 5 hours,
    // which leads from 1 February 00:00 to 6 February 05:00.
    QVERIFY2(out.contains("2007-02-01 00:00  2007-02-06 05:00"), out.constData());
    QFile damaged(profile->dataDir() + QStringLiteral("/Location2/2007/1_Nivo_Data.xml"));
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // Cut to its first 1000 bytes, the file still exists under its right name, so the check has to
    // look inside it to notice.
    QVERIFY(damaged.resize(1000));
    damaged.close();
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("check")}), 1);
    QVERIFY2(out.contains("Location2/2007/1_Nivo_Data.xml: is not a month file"), out.constData());
    QCOMPARE(run({QStringLiteral("data"), QStringLiteral("frobnicate")}), 2);
}

QTEST_GUILESS_MAIN(tst_DataCommands)
#include "tst_DataCommands.moc"
