#include "DataStoreTestProfile.h"
#include "base/NivoTime.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QtTest>

// A place's history read beside a running program: the files stay as they are, whatever state
// the current month is in, and the indices and their dates agree with the slots.
class tst_ReadOnlyLoad final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesStayAsTheyAre_data();
    void filesStayAsTheyAre();
    void datesOfIndicesAreTheirSlots();
};

namespace {
// Every file below a folder with its bytes and time of change.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString &folder)
{
    QMap<QString, QPair<QByteArray, QDateTime>> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray bytes;
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        files.insert(path, {bytes, it.fileInfo().lastModified()});
    }
    return files;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}   // namespace

void tst_ReadOnlyLoad::filesStayAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("currentMonth");   // "none", "empty", "garbage" or "written"
    QTest::newRow("no current month") << QByteArray("none");
    QTest::newRow("empty current month") << QByteArray("empty");
    QTest::newRow("unreadable current month") << QByteArray("garbage");
    QTest::newRow("current month written") << QByteArray("written");
}

void tst_ReadOnlyLoad::filesStayAsTheyAre()
{
    QFETCH(QByteArray, currentMonth);
    DataStoreTestProfile profile;   // now: 2 March 2007, 01:00 (slot 100 of March)
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 2));
    const QString march = MonthFilePaths::pathForMonth(0, 2007, 3);
    if (currentMonth == "empty")
        QVERIFY(writeBytes(march, QByteArray()));
    else if (currentMonth == "garbage")
        QVERIFY(writeBytes(march, QByteArray("<?xml version=\"1.0\"?><plist><dict><key>")));
    else if (currentMonth == "written")
        QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 90));
    const auto before = snapshot(profile.path(QStringLiteral("data")));

    NivoDataManager manager(0);
    manager.initLocationReadOnly();
    QVERIFY(manager.isCacheBuilt());
    // February's last slot (27 days x 96 + 95) is one index past March's 101 slots.
    const WeatherSample february = manager.getSampleByIndex(101);
    QCOMPARE(february.validation, int(SampleReal));
    QCOMPARE(february.temperature_C, 2687.0f);
    QCOMPARE(february.dewpoint_C, 2.0f);
    QCOMPARE(manager.getSampleByIndex(10).validation,
             currentMonth == "written" ? int(SampleReal) : int(SampleEmpty));

    // Even a change in memory is not written.
    manager.setSampleByDate(NivoTime::toDateTime(profile.now()),
                            DataStoreTestProfile::marked(2007, 3, 100));
    manager.saveDataSet();
    manager.waitForSaves();
    QCOMPARE(snapshot(profile.path(QStringLiteral("data"))), before);
}

void tst_ReadOnlyLoad::datesOfIndicesAreTheirSlots()
{
    DataStoreTestProfile profile;
    // The program stopped three hours ago, after the reading of 22:00 on 1 March.
    QVERIFY(DataStoreTestProfile::writeMarkedMonth(0, 2007, 3, 88));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 2, 1, 7, 30));

    NivoDataManager manager(0);
    manager.initLocationReadOnly();
    // Slot 88 is 22:00 on 1 March; index 0 is the current slot, 01:00 on 2 March.
    QCOMPARE(manager.getSampleByIndex(12).temperature_C, 88.0f);
    QCOMPARE(manager.getDateAtIndexAsString(12), QStringLiteral("01-Mar-2007 at 22:00"));
    QCOMPARE(manager.getIndexFromdate(QDateTime(QDate(2007, 3, 1), QTime(22, 10))), 12);
}

QTEST_GUILESS_MAIN(tst_ReadOnlyLoad)
#include "tst_ReadOnlyLoad.moc"
