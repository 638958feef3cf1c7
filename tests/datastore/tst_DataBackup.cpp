/*
 * Backs up a small data folder, wipes or changes it, and compares its bytes before and after a
 * restore that should work or should be refused. Each test starts from its own temporary profile,
 * made in init() and dropped in cleanup(), and fills it with the same six files through
 * fillDataFolder(). The last two tests leave the archive aside and look at what the survey counts
 * and which problems it lists.
 */
#include "DataStoreTestProfile.h"
#include "datastore/BackupArchive.h"
#include "datastore/DataBackup.h"
#include "datastore/DataFolderSurvey.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

namespace {
// Every file below a folder with its bytes.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    // The map is ordered by relative path, so two results compare equal whatever order the folder
    // was walked in. A file that can't be opened is left out, and empty folders do not show.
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

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Makes the parent folders first, since QFile does not. A short write counts as a failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}   // namespace

// The data folder's backup as one archive: byte for byte back after a wipe, readable by tar,
// and refused whole, changing nothing, when it is not ours, damaged or cut short. The survey
// and the check of the month files.
class tst_DataBackup final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void backupWipeRestoreIsByteIdentical();
    void tarReadsTheBackup();
    void badBackupChangesNothing_data();
    void badBackupChangesNothing();
    void planNamesNewerFiles();
    void backupNotInsideTheDataFolder();
    void surveyOfAPlace();
    void checkNamesEachProblem();

private:
    void fillDataFolder();
    // Outside the data folder, as backup() refuses a target inside it.
    QString backupPath() const { return profile->path(QStringLiteral("backup.tar.gz")); }

    std::unique_ptr<DataStoreTestProfile> profile;
};

void tst_DataBackup::init()
{
    // Runs before each test function and each data row, so damage done in one row does not reach
    // the next.
    profile = std::make_unique<DataStoreTestProfile>();
    QVERIFY(profile->isValid());
}

void tst_DataBackup::cleanup()
{
    profile.reset();
}

void tst_DataBackup::fillDataFolder()
{
    // The static writer is handed no profile, so init() must have made one first. Index 0 is
    // Location1. The last argument is the last slot filled, counted from 0, so 100 gives 101
    // readings; without it the month is full.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2006, 12));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 1));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 100));
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(2, 2007, 2, 10));
    QVERIFY(writeFile(profile->dataDir() + QStringLiteral("/Location1/Journal.xml"),
                      QByteArrayLiteral("<plist><dict/></plist>")));
    QVERIFY(writeFile(profile->dataDir() + QStringLiteral("/Nivo rules.plist"),
                      QByteArrayLiteral("<plist><array/></plist>")));
}

void tst_DataBackup::backupWipeRestoreIsByteIdentical()
{
    fillDataFolder();
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());
    QCOMPARE(before.size(), 6);
    QString reason;
    QList<qint64> progress;
    QVERIFY2(DataBackup::backup(profile->dataDir(), backupPath(), &reason,
                                [&progress](qint64 done, qint64) { progress.append(done); }),
             qPrintable(reason));
    QVERIFY(!progress.isEmpty());
    // The folder itself goes too, so the plan below has all six files to add and restore() has to
    // make the folder anew.
    QVERIFY(QDir(profile->dataDir()).removeRecursively());

    DataBackup::Manifest manifest;
    QVERIFY2(DataBackup::verify(backupPath(), &manifest, &reason), qPrintable(reason));
    QCOMPARE(manifest.files.size(), 6);
    const DataBackup::Plan plan = DataBackup::plan(manifest, profile->dataDir());
    QCOMPARE(plan.added, 6);
    QVERIFY2(DataBackup::restore(backupPath(), profile->dataDir(), &reason), qPrintable(reason));
    QCOMPARE(contentsOf(profile->dataDir()), before);
    // Nothing of the unpacking is left beside the data folder.
    QCOMPARE(QDir(profile->dataDir() + QStringLiteral("/.."))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("NivoData")});
}

void tst_DataBackup::tarReadsTheBackup()
{
    fillDataFolder();
    QString reason;
    QVERIFY2(DataBackup::backup(profile->dataDir(), backupPath(), &reason), qPrintable(reason));
    const QString out = profile->path(QStringLiteral("untarred"));
    QDir().mkpath(out);
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-xzf"), backupPath(), QStringLiteral("-C"), out});
    QVERIFY(tar.waitForFinished(30000));
    QCOMPARE(tar.exitCode(), 0);
    // The data lies under NivoData/ in the archive, with the manifest beside it at the top.
    QCOMPARE(contentsOf(out + QStringLiteral("/NivoData")), contentsOf(profile->dataDir()));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/nivostat-backup.json")));
}

void tst_DataBackup::badBackupChangesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");   // the start of the reason given
    QTest::newRow("cut in the middle") << "cut-half"
                                       << "The backup is incomplete";
    QTest::newRow("cut before the manifest") << "cut-end"
                                             << "The backup is incomplete";
    QTest::newRow("a byte changed") << "flip"
                                    << "The backup is damaged";
    QTest::newRow("an empty file") << "empty"
                                   << "This is not a Nivostat backup";
    QTest::newRow("some other file") << "text"
                                     << "This is not a Nivostat backup";
    QTest::newRow("a tar.gz without a manifest") << "foreign"
                                                 << "This is not a Nivostat backup";
    QTest::newRow("a name that climbs out") << "climb"
                                            << "This is not a Nivostat backup";
}

void tst_DataBackup::badBackupChangesNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    fillDataFolder();
    QString why;
    QVERIFY2(DataBackup::backup(profile->dataDir(), backupPath(), &why), qPrintable(why));
    QByteArray bytes = readFile(backupPath());
    if (damage == QLatin1String("cut-half")) {
        bytes.truncate(bytes.size() / 2);
    } else if (damage == QLatin1String("cut-end")) {
        // Twenty bytes take gzip's eight-byte trailer and the end of the compressed data before
        // it.
        bytes.chop(20);
    } else if (damage == QLatin1String("flip")) {
        // XOR with 0x55 turns four bits over, so the byte is sure to differ while the file keeps
        // its length.
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x55);
    } else if (damage == QLatin1String("empty")) {
        bytes.clear();
    } else if (damage == QLatin1String("text")) {
        bytes = QByteArrayLiteral("Dear diary,\nno weather today.\n");
    } else {
        // The foreign and climb rows get an archive from the program's own writer, with a single
        // file and no manifest.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        BackupArchiveWriter writer(&buffer);
        const QString name = damage == QLatin1String("climb")
                                 ? QStringLiteral("NivoData/../outside.txt")
                                 : QStringLiteral("NivoData/Location1/2007/1_Nivo_Data.xml");
        QVERIFY(writer.addFile(name, 0, QByteArrayLiteral("not a month")));
        QVERIFY(writer.finish());
        bytes = buffer.data();
    }
    QVERIFY(writeFile(backupPath(), bytes));
    // The data folder changed after the backup: the restore must leave that as it is.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 200));
    // Taken after March was rewritten, so a restore that brought back the older March would show
    // up.
    const QMap<QString, QByteArray> before = contentsOf(profile->dataDir());

    DataBackup::Manifest manifest;
    QVERIFY(!DataBackup::verify(backupPath(), &manifest, &why));
    QVERIFY2(why.startsWith(reason), qPrintable(why));
    // restore() is given nothing that verify() found, so it has to refuse the file by itself, with
    // a reason that starts the same way.
    QVERIFY(!DataBackup::restore(backupPath(), profile->dataDir(), &why));
    QVERIFY2(why.startsWith(reason), qPrintable(why));
    QCOMPARE(contentsOf(profile->dataDir()), before);
    // NivoData/../outside.txt would come out here, beside the data folder, if the name were
    // followed.
    QVERIFY(!QFileInfo::exists(profile->path(QStringLiteral("data/Nivostat/outside.txt"))));
    QCOMPARE(QDir(profile->dataDir() + QStringLiteral("/.."))
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("NivoData")});
}

// A month that gained readings since the backup is named before it is replaced.
void tst_DataBackup::planNamesNewerFiles()
{
    fillDataFolder();
    QString reason;
    QVERIFY2(DataBackup::backup(profile->dataDir(), backupPath(), &reason), qPrintable(reason));
    // Filling up to slot 300 instead of 100 changes the month's bytes, so it counts as replaced;
    // the other five files still match the manifest.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 300));
    const QString path = profile->dataDir() + QStringLiteral("/Location1/2007/3_Nivo_Data.xml");
    QFile file(path);
    // ReadWrite keeps the contents, where WriteOnly would empty the file, and setFileTime() needs
    // the file open. The hour ahead makes it newer than the backup's copy even when both were
    // written within the same second.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                             QFileDevice::FileModificationTime));
    file.close();
    DataBackup::Manifest manifest;
    QVERIFY(DataBackup::verify(backupPath(), &manifest, &reason));
    const DataBackup::Plan plan = DataBackup::plan(manifest, profile->dataDir());
    QCOMPARE(plan.replaced, 1);
    QCOMPARE(plan.unchanged, 5);
    QCOMPARE(plan.newerOnDisk, QStringList{QStringLiteral("Location1/2007/3_Nivo_Data.xml")});
}

void tst_DataBackup::backupNotInsideTheDataFolder()
{
    fillDataFolder();
    QString reason;
    QVERIFY(!DataBackup::backup(
        profile->dataDir(), profile->dataDir() + QStringLiteral("/Location1/b.tar.gz"), &reason));
    QVERIFY(!reason.isEmpty());
    // A source folder that does not exist is refused too, and no file is left at the target.
    QVERIFY(
        !DataBackup::backup(profile->path(QStringLiteral("nothing here")), backupPath(), &reason));
    QVERIFY(!QFileInfo::exists(backupPath()));
}

void tst_DataBackup::surveyOfAPlace()
{
    fillDataFolder();
    const DataFolderSurvey::Place first = DataFolderSurvey::survey(0);
    QCOMPARE(first.months, 3);
    QCOMPARE(first.monthsRead, 3);
    // December, January and March have 31 days of 96 quarter-hour slots each, 8928 in all. The
    // first two are full with 2976 readings each and March has 101, which makes 6053.
    QCOMPARE(first.slotCount, qint64(31 + 31 + 31) * 96);
    QCOMPARE(first.readings, qint64(31 * 96 * 2 + 101));
    QCOMPARE(first.oldestReading, QDateTime(QDate(2006, 12, 1), QTime(0, 0)));
    // Slot 100 is 100 * 15 minutes = 25 hours after the month's start, so 1:00 on 2 March.
    QCOMPARE(first.newestReading, QDateTime(QDate(2007, 3, 2), QTime(1, 0)));
    QVERIFY(first.bytes > 0);
    QVERIFY(first.problems.isEmpty());
    // fillDataFolder() writes nothing for index 1; such a place reports no months and an invalid
    // date.
    const DataFolderSurvey::Place second = DataFolderSurvey::survey(1);
    QCOMPARE(second.months, 0);
    QVERIFY(!second.oldestReading.isValid());
    QVERIFY(DataFolderSurvey::holdsReadings());
}

void tst_DataBackup::checkNamesEachProblem()
{
    fillDataFolder();
    const QString place = profile->dataDir() + QStringLiteral("/Location1/");
    QByteArray month = readFile(place + QStringLiteral("2007/1_Nivo_Data.xml"));
    // A third of the XML leaves its elements open, so it can't be parsed. The next file is there
    // but has no bytes, which is reported differently.
    QVERIFY(
        writeFile(place + QStringLiteral("2007/1_Nivo_Data.xml"), month.left(month.size() / 3)));
    QVERIFY(writeFile(place + QStringLiteral("2007/2_Nivo_Data.xml"), QByteArray()));
    // A December file in January's place.
    QVERIFY(QFile::copy(place + QStringLiteral("2006/12_Nivo_Data.xml"),
                        place + QStringLiteral("2006/11_Nivo_Data.xml")));
    QVERIFY(writeFile(place + QStringLiteral("2007/notes.txt"), QByteArrayLiteral("x")));
    const DataFolderSurvey::Place checked = DataFolderSurvey::survey(0);
    // The bad month files count as well: two in 2006 and three in 2007. Only December 2006 and
    // March 2007 count as read.
    QCOMPARE(checked.months, 5);
    QCOMPARE(checked.monthsRead, 2);
    // The order matters too: the stray file first, then the months by date. The copied December
    // file stands under November's name, so its 31 * 96 = 2976 slots are held against 30 * 96 =
    // 2880, and its start date is reported as a second problem.
    const QStringList expected = {
        QStringLiteral("Location1/2007/notes.txt: not a month file (left as it is)"),
        QStringLiteral("Location1/2006/11_Nivo_Data.xml: holds 2976 slots where the month has "
                       "2880"),
        QStringLiteral("Location1/2006/11_Nivo_Data.xml: says it holds the month beginning "
                       "2006-12-01"),
        QStringLiteral("Location1/2007/1_Nivo_Data.xml: is not a month file the program can read "
                       "(damaged or truncated)"),
        QStringLiteral("Location1/2007/2_Nivo_Data.xml: is empty (0 bytes)"),
    };
    QCOMPARE(checked.problems, expected);
}

QTEST_GUILESS_MAIN(tst_DataBackup)
#include "tst_DataBackup.moc"
