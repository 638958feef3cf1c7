/*
 * Lays out data folders as the older program named them, runs the upgrade assistant and examines
 * the folders, the settings and the log it leaves. The names are stored under Location1 to
 * Location3 and the folders made before run() is called, because the assistant finds a folder
 * through its stored name. The cases cover a normal move, a second start, the condition that sets
 * the move off, names that are no plain folder names, and the path functions by themselves.
 */
#include "DataStoreTestProfile.h"
#include "base/Localization.h"
#include "base/LogManager.h"
#include "core/upgradeAssistant.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QtTest>

// The move of data folders named after locations (before 1.20) to Location1 ... Location3.
class tst_upgradeAssistant final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homeAndOfficeBecomeLocation1And2();
    void secondStartDoesNothing();
    void onlyLocation1Triggers();
    void namesCannotLeaveTheDataFolder();
    void paths();
};

namespace {
// The file's content is the folder's own name, so a test can tell after the move where a file came
// from. A failed QVERIFY here fails the test but returns only from this helper.
void makeOldFolder(const DataStoreTestProfile &profile, const QString &name)
{
    const QString folder = profile.dataDir() + QLatin1Char('/') + name + QStringLiteral("/2006");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/5_Nivo_Data.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(name.toUtf8());
}

void setNames(const QString &one, const QString &two, const QString &three)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setObject(one, QStringLiteral("Location1"));
    settings->setObject(two, QStringLiteral("Location2"));
    settings->setObject(three, QStringLiteral("Location3"));
}

QString log()
{
    return LogManager::sharedInstance()->logText();
}
}   // namespace

void tst_upgradeAssistant::homeAndOfficeBecomeLocation1And2()
{
    DataStoreTestProfile profile;
    setNames(QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Cottage"));
    makeOldFolder(profile, QStringLiteral("Home"));
    makeOldFolder(profile, QStringLiteral("Office"));
    upgradeAssistant::sharedInstance()->run();

    const QDir data(profile.dataDir());
    // Comparing the whole list also shows that Home and Office are gone and that no Location3 was
    // made. QDir sorts by name unless told otherwise, so the order is fixed.
    QCOMPARE(data.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({"Location1", "Location2"}));
    // Reading Office back from Location2 proves that the second name went to the second folder,
    // contents included.
    QFile moved(profile.dataDir() + QStringLiteral("/Location2/2006/5_Nivo_Data.xml"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("Office"));
    SettingsStore *settings = SettingsStore::sharedInstance();
    QCOMPARE(settings->stringForKey(QStringLiteral("Location1search")), QStringLiteral("Home"));
    QCOMPARE(settings->stringForKey(QStringLiteral("Location2search")), QStringLiteral("Office"));
    // Cottage has no folder, yet its name is still copied to the search setting; just the log line
    // for location 3 is absent.
    QCOMPARE(settings->stringForKey(QStringLiteral("Location3search")), QStringLiteral("Cottage"));
    QVERIFY(log().contains(L("Update120")));
    QVERIFY(log().contains(QStringLiteral("Updated Location 1 to 1.20 spec")));
    QVERIFY(log().contains(QStringLiteral("Updated Location 2 to 1.20 spec")));
    QVERIFY(!log().contains(QStringLiteral("Location 3 to 1.20")));
    QVERIFY(log().contains(QStringLiteral("Update complete")));
}

void tst_upgradeAssistant::secondStartDoesNothing()
{
    DataStoreTestProfile profile;
    setNames(QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Cottage"));
    makeOldFolder(profile, QStringLiteral("Home"));
    upgradeAssistant::sharedInstance()->run();
    // Acts as a marker: a repeated upgrade would put Home back here, so Glasgow surviving shows
    // that the setting was not written again.
    SettingsStore::sharedInstance()->setObject(QStringLiteral("Glasgow"),
                                               QStringLiteral("Location1search"));
    // Clears the first run's lines, so that an empty log below speaks for the second run alone.
    LogManager::resetSharedInstance();

    // A folder named like the location again (restored from a back-up, say) stays put.
    makeOldFolder(profile, QStringLiteral("Home"));
    upgradeAssistant::sharedInstance()->run();
    QVERIFY(QFileInfo::exists(profile.dataDir() + QStringLiteral("/Home")));
    QVERIFY(log().isEmpty());
    QCOMPARE(SettingsStore::sharedInstance()->stringForKey(QStringLiteral("Location1search")),
             QStringLiteral("Glasgow"));
}

// Office has an old folder but Home has none. Without a folder for the first location the run
// moves nothing, even where a later one could be moved.
void tst_upgradeAssistant::onlyLocation1Triggers()
{
    DataStoreTestProfile profile;
    setNames(QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Cottage"));
    makeOldFolder(profile, QStringLiteral("Office"));
    upgradeAssistant::sharedInstance()->run();
    QVERIFY(QFileInfo::exists(profile.dataDir() + QStringLiteral("/Office")));
    QVERIFY(!QFileInfo::exists(profile.dataDir() + QStringLiteral("/Location2")));
}

void tst_upgradeAssistant::namesCannotLeaveTheDataFolder()
{
    DataStoreTestProfile profile;
    QVERIFY(QDir().mkpath(profile.path(QStringLiteral("outside"))));
    // Home is a good name with a folder, so the upgrade does start and gets as far as the other
    // two. One of them climbs out with three parent steps, the other is the parent folder itself.
    setNames(QStringLiteral("Home"), QStringLiteral("../../../outside"), QStringLiteral(".."));
    makeOldFolder(profile, QStringLiteral("Home"));
    upgradeAssistant::sharedInstance()->run();
    // Location1 proves that the run took place; otherwise the missing Location2 and Location3
    // would show nothing.
    QVERIFY(QFileInfo::exists(profile.dataDir() + QStringLiteral("/Location1")));
    QVERIFY(QFileInfo::exists(profile.path(QStringLiteral("outside"))));
    QVERIFY(!QFileInfo::exists(profile.dataDir() + QStringLiteral("/Location2")));
    QVERIFY(!QFileInfo::exists(profile.dataDir() + QStringLiteral("/Location3")));
}

// Indexes count from 0, so index 2 means Location3. An empty path is the answer for a name with a
// slash, an empty name and an index outside 0 to 2, as 3 and -1 show.
void tst_upgradeAssistant::paths()
{
    DataStoreTestProfile profile;
    setNames(QStringLiteral("Home"), QStringLiteral("a/b"), QString());
    upgradeAssistant *upgrade = upgradeAssistant::sharedInstance();
    QCOMPARE(upgrade->getOldDataPath(0), profile.dataDir() + QStringLiteral("/Home"));
    QCOMPARE(upgrade->getNewDataPath(2), profile.dataDir() + QStringLiteral("/Location3"));
    QVERIFY(upgrade->getOldDataPath(1).isEmpty());
    QVERIFY(upgrade->getOldDataPath(2).isEmpty());
    QVERIFY(upgrade->getOldDataPath(3).isEmpty());
    QVERIFY(upgrade->getNewDataPath(-1).isEmpty());
    // No folder called Home was made in this test, so there is nothing to move and the result is
    // 0.
    QCOMPARE(upgrade->upgradePath(0), 0);
}

QTEST_GUILESS_MAIN(tst_upgradeAssistant)
#include "tst_upgradeAssistant.moc"
