/*
 * Loads three places in one go, then each of them alone, and requires the same samples from both
 * ways. The test first writes a year of month files per place, one of them damaged, so that
 * skipping and logging are exercised as well. The log is copied before the single loads start,
 * since those could add entries for the same paths.
 */
#include "DataStoreTestProfile.h"
#include "base/LogManager.h"
#include "core/ReadOnlyPlaces.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// The places a command reads load at once; they answer as places loaded one after another, and
// the log names their skipped months in the places' order.
class tst_ReadOnlyPlaces final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placesLoadedAtOnceAnswerAsOneByOne();
};

namespace {
// Writes XML that breaks off inside an open key element, so the file exists but cannot be parsed.
// False means that the file could not be opened or was written short.
bool writeGarbage(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    const QByteArray bytes("<?xml version=\"1.0\"?><plist><dict><key>");
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
}   // namespace

void tst_ReadOnlyPlaces::placesLoadedAtOnceAnswerAsOneByOne()
{
    DataStoreTestProfile profile;   // now: 2 March 2007, 01:00
    SettingsStore *settings = SettingsStore::sharedInstance();
    for (int location = 0; location < 3; ++location) {
        // Setting names count places from 1 while the code counts from 0, so location 0 is
        // Location1InUse.
        settings->setTransient(QStringLiteral("YES"),
                               QStringLiteral("Location%1InUse").arg(location + 1));
        for (int month = 1; month <= 12; ++month) {
            // Each place has an unreadable month of its own.
            if (month == 4 + location)
                QVERIFY(writeGarbage(MonthFilePaths::pathForMonth(location, 2006, month)));
            else
                QVERIFY(DataStoreTestProfile::writeMarkedMonth(location, 2006, month));
        }
    }
    const QDateTime from(QDate(2006, 2, 1), QTime(0, 0));
    const QDateTime to(QDate(2006, 11, 1), QTime(0, 0));

    ReadOnlyPlaces together;
    // The first argument is a bit mask of places: 7 = 1 + 2 + 4 takes all three, and 1 << location
    // below takes one.
    together.load(7, from, to);
    const QString log = LogManager::sharedInstance()->logText();
    QStringList skipped;
    for (int location = 0; location < 3; ++location)
        skipped << MonthFilePaths::pathForMonth(location, 2006, 4 + location);
    QCOMPARE(together.skippedMonthFiles(), skipped);
    // Logged in the places' order.
    qsizetype at = -1;
    for (const QString &path : skipped) {
        const qsizetype found = log.indexOf(path);
        QVERIFY2(found > at, qPrintable(path));
        at = found;
    }

    for (int location = 0; location < 3; ++location) {
        ReadOnlyPlaces alone;
        alone.load(1 << location, from, to);
        NivoDataManager *a = together.manager(location);
        NivoDataManager *b = alone.manager(location);
        QVERIFY(a && b && a->isCacheBuilt() && b->isCacheBuilt());
        const int newest = b->getIndexFromdate(to);
        const int oldest = b->getIndexFromdate(from);
        QCOMPARE(a->getIndexFromdate(to), newest);
        QCOMPARE(a->getIndexFromdate(from), oldest);
        int real = 0;
        // Indexes grow with age, so the walk from the later date to the earlier one counts
        // upwards.
        for (int index = newest; index <= oldest; ++index) {
            const WeatherSample x = a->getSampleByIndex(index);
            const WeatherSample y = b->getSampleByIndex(index);
            QCOMPARE(x.validation, y.validation);
            QCOMPARE(x.temperature_C, y.temperature_C);
            QCOMPARE(x.dewpoint_C, y.dewpoint_C);
            real += x.validation == SampleReal ? 1 : 0;
        }
        // Nine months read, one of them unreadable.
        QVERIFY(real > 8 * 28 * 96 && real < 9 * 31 * 96);
    }
}

QTEST_GUILESS_MAIN(tst_ReadOnlyPlaces)
#include "tst_ReadOnlyPlaces.moc"
