/*
 * Checks the strings that WebKeyData builds from a manager loaded with two readings an hour apart.
 * A temporary profile supplies the month's data and a fixed clock, and the manager reads both. The
 * test then changes unit settings and the clock in turn, asking for fresh strings after each
 * change, so later checks depend on the state left by earlier ones.
 */
#include "DataStoreTestProfile.h"
#include "datastore/NivoDataManager.h"
#include "presentation/CompassWords.h"
#include "settings/SettingsStore.h"
#include "web/WebKeyData.h"

#include <QtTest>

// The key strings the web pages show: values in the person's units with the change over the
// last hour.
class tst_WebKeyData final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyStrings();
};

namespace {
// 10 March 2007, 06:00: the current slot of the month is 888, the slot of the day 24.
constexpr int nowSlot = 9 * 96 + 24;

// Dew point and wind chill are offset from the temperature, so 12.5 gives 10.5 and 11.5 and a
// mixed-up field would show.
QVariantMap reading(float temperature, int validation = 4)
{
    QVariantMap sample = DataStoreTestProfile::marked(2007, 3, 0, validation);
    sample.insert(QStringLiteral("temperature_C"), double(temperature));
    sample.insert(QStringLiteral("dewpoint_C"), double(temperature - 2));
    sample.insert(QStringLiteral("wind_chill_C"), double(temperature - 1));
    sample.insert(QStringLiteral("precipitation_mm"), 0.0);
    return sample;
}

// The month must be written and the clock set before init(), so that the manager starts from this
// data and time.
void start(DataStoreTestProfile &profile, NivoDataManager &manager,
           const QMap<int, QVariantMap> &samples)
{
    QVERIFY(DataStoreTestProfile::writeMonth(0, 2007, 3, samples));
    profile.setNow(DataStoreTestProfile::local(2007, 3, 10, 6, 0, 30));
    manager.init();
}

// Storing the menu choice is followed by set_units(), so the manager takes up the new setting
// before strings are requested.
void setPressureUnits(NivoDataManager &manager, int menu)
{
    SettingsStore::sharedInstance()->setInteger(menu, QStringLiteral("pressureUnitsMenu"));
    manager.set_units();
}
}   // namespace

void tst_WebKeyData::keyStrings()
{
    DataStoreTestProfile profile;
    QVariantMap now = reading(12.5f);
    now.insert(QStringLiteral("pressure_mB"), 1013.2);
    now.insert(QStringLiteral("winddirection_degrees"), 5.0);
    QVariantMap hourAgo = reading(10);
    hourAgo.insert(QStringLiteral("pressure_mB"), 1012.8);
    NivoDataManager manager(0);
    // Slots last 15 minutes, so four slots back is 05:00. The expected changes are 12.5 - 10 =
    // +2.5 and 1013.2 - 1012.8 = +0.4.
    start(profile, manager, {{nowSlot, now}, {nowSlot - 4, hourAgo}});

    QStringList keys;
    SettingsStore::sharedInstance()->setInteger(0, QStringLiteral("winddirectionUnitsMenu"));
    manager.set_units();
    keys = WebKeyData::keyStrings(manager, QString());
    QCOMPARE(keys.value(0), QStringLiteral("12.5°C (+2.5 in the last hour)"));
    QCOMPARE(keys.value(3), QStringLiteral("005 Degrees"));
    QCOMPARE(keys.value(4), QStringLiteral("1013.2 mBar (+0.4 in the last hour)"));
    QCOMPARE(keys.value(6), QStringLiteral("N/A"));
    // Only the value is pinned here; the text of the change is left open.
    QVERIFY(keys.value(9).startsWith(QStringLiteral("50.0% (")));
    // value() returns an empty string for an index past the end, so this also holds for a
    // ten-entry list.
    QCOMPARE(keys.value(10), QString());

    setPressureUnits(manager, 1);
    keys = WebKeyData::keyStrings(manager, QString());
    // A rise of 0.4 mB is about 0.01 inch, which rounds to 0.0 and is shown without a plus sign.
    QCOMPARE(keys.value(4), QStringLiteral("29.89 in Hg (0.0 in the last hour)"));
    SettingsStore::sharedInstance()->setInteger(1, QStringLiteral("winddirectionUnitsMenu"));
    manager.set_units();
    keys = WebKeyData::keyStrings(manager, QString());
    QCOMPARE(keys.value(3), CompassWords::fullyExpanded(5, 1));

    // Nothing an hour back: no change is told.
    profile.setNow(profile.now() + 900);
    // The clock is now one slot on, at 06:15, so an hour earlier is 05:15, where no reading was
    // written. The 06:00 temperature is still shown.
    keys = WebKeyData::keyStrings(manager, QString());
    QCOMPARE(keys.value(0), QStringLiteral("12.5°C"));
}

QTEST_GUILESS_MAIN(tst_WebKeyData)
#include "tst_WebKeyData.moc"
