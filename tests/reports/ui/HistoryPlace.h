#pragma once
#include "DataStoreTestProfile.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/NivoDataManager.h"
#include "reports/HistoryScan.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QMap>
#include <functional>
#include <memory>

// One place, "Testville", with a history of measured readings written by the program's own
// month writer and loaded as the program loads it; the other two places are not in use.
class HistoryPlace final
{
    Q_DISABLE_COPY_MOVE(HistoryPlace)
public:
    using Reading = std::function<QVariantMap(const QDateTime &slotTime)>;

    HistoryPlace()
    {
        SettingsStore *settings = SettingsStore::sharedInstance();
        settings->setBool(false, QStringLiteral("Location2InUse"));
        settings->setBool(false, QStringLiteral("Location3InUse"));
        settings->setObject(QStringLiteral("Testville"), QStringLiteral("Location1"));
    }

    static QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
    }

    // A measured sample; the dew point two below the temperature, the windchill equal to it.
    static QVariantMap measured(double temperature, double pressure = 1010, double wind = 10)
    {
        QVariantMap sample = MonthDictionary::newSampleDict();
        sample.insert(QStringLiteral("validation"), qint64(4));
        sample.insert(QStringLiteral("temperature_C"), temperature);
        sample.insert(QStringLiteral("dewpoint_C"), temperature - 2);
        sample.insert(QStringLiteral("wind_chill_C"), temperature);
        sample.insert(QStringLiteral("rh"), 80.0);
        sample.insert(QStringLiteral("pressure_mB"), pressure);
        sample.insert(QStringLiteral("windspeed_kph"), wind);
        sample.insert(QStringLiteral("winddirection_degrees"), 200.0);
        sample.insert(QStringLiteral("precipitation_mm"), 0.5);
        return sample;
    }

    // Month files holding a reading for every slot from first to last (local times).
    static bool writeHistory(const QDateTime &first, const QDateTime &last, const Reading &reading)
    {
        QDate month(first.date().year(), first.date().month(), 1);
        const QDate lastMonth(last.date().year(), last.date().month(), 1);
        for (; month <= lastMonth; month = month.addMonths(1)) {
            const int from = month == QDate(first.date().year(), first.date().month(), 1)
                                 ? MonthFilePaths::slotOfDate(first)
                                 : 0;
            const int to = month == lastMonth ? MonthFilePaths::slotOfDate(last)
                                              : month.daysInMonth() * 96 - 1;
            QMap<int, QVariantMap> samples;
            for (int slot = from; slot <= to; ++slot)
                samples.insert(slot,
                               reading(HistoryScan::dateOfSlot(month.year(), month.month(), slot)));
            if (!DataStoreTestProfile::writeMonth(0, month.year(), month.month(), samples))
                return false;
        }
        return true;
    }

    // Starts location 1 at now, as the program does at start-up.
    void start(const QDateTime &now)
    {
        profile.setNow(NivoTime::fromDateTime(now));
        manager = std::make_unique<NivoDataManager>(0, TimeBaseManager::sharedInstance()->clock());
        manager->init();
        // The newest reading is the one of now, as after a fetch.
        manager->setTimeOfLastGoodSample(NivoTime::fromDateTime(now));
    }
    NivoDataManager *place() const { return manager.get(); }
    NivoDataManager *lookup(int location) const { return location == 0 ? manager.get() : nullptr; }
    DataStoreTestProfile &testProfile() { return profile; }

private:
    DataStoreTestProfile profile;
    std::unique_ptr<NivoDataManager> manager;
};
