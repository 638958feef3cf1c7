/*
 * Builds the time, settings and month files that data store tests start from. Constructing it
 * fixes the zone and the clock's start, then registers the defaults. writeMarkedMonth fills slots
 * through marked and hands them to writeMonth, which saves to the path MonthFilePaths gives. The
 * values in a sample encode its slot, month and year, so a test can tell where a reading came
 * from.
 */
#include "DataStoreTestProfile.h"

#include "base/LogManager.h"
#include "base/NivoTime.h"
#include "base/TimeBaseManager.h"
#include "datastore/MonthDictionary.h"
#include "datastore/MonthFilePaths.h"
#include "datastore/MonthFileWriter.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QFile>
#include <ctime>

DataStoreTestProfile::DataStoreTestProfile() : profile(startTime())
{
    TestProfile::registerDefaults();
}

DataStoreTestProfile::~DataStoreTestProfile() = default;

QDateTime DataStoreTestProfile::startTime()
{
    // The profile is built from this function's result, so the zone is set before the profile
    // exists. tzset makes the C library take up the new TZ value.
    qputenv("TZ", "Europe/London");
    tzset();
    return QDateTime(QDate(2007, 3, 2), QTime(1, 0), Qt::LocalTime);
}

QString DataStoreTestProfile::path(const QString &relative) const
{
    return relative.isEmpty() ? profile.path() : profile.filePath(relative);
}

QString DataStoreTestProfile::dataDir() const
{
    return profile.filePath(QStringLiteral("data/Nivostat/NivoData"));
}

double DataStoreTestProfile::local(int year, int month, int day, int hour, int minute, int second)
{
    return NivoTime::fromDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime));
}

void DataStoreTestProfile::setNow(double seconds)
{
    profile.clock()->setNow(seconds);
}

double DataStoreTestProfile::now() const
{
    return profile.clock()->now();
}

QVariantMap DataStoreTestProfile::marked(int year, int month, int slot, int validation)
{
    QVariantMap sample = MonthDictionary::newSampleDict();
    sample.insert(QStringLiteral("validation"), qint64(validation));
    // For slot 5 of March 2007 the temperature is 5, the dew point 3 and the wind speed 7.
    sample.insert(QStringLiteral("temperature_C"), double(slot));
    sample.insert(QStringLiteral("dewpoint_C"), double(month));
    sample.insert(QStringLiteral("windspeed_kph"), double(year - 2000));
    sample.insert(QStringLiteral("rh"), 50.0);
    return sample;
}

bool DataStoreTestProfile::writeMonth(int location, int year, int month,
                                      const QMap<int, QVariantMap> &samples, double lastSample)
{
    const QDateTime start(QDate(year, month, 1), QTime(0, 0, 1), Qt::LocalTime);
    MonthDictionary dict = MonthDictionary::newMonth(
        NivoTime::fromDateTime(start), lastSample > 0 ? lastSample : NivoTime::fromDateTime(start),
        MonthFilePaths::daysInMonth(year, month));
    // The keys are used directly as indexes into the month's sample array, so they must lie within
    // it.
    for (auto it = samples.begin(); it != samples.end(); ++it)
        dict.sampleArray[it.key()] = it.value();
    return MonthFileWriter::save(dict, MonthFilePaths::pathForMonth(location, year, month)) ==
           MonthSaveStatus::Saved;
}

bool DataStoreTestProfile::writeMarkedMonth(int location, int year, int month, int lastSlot)
{
    // A day has 96 slots, one each quarter of an hour, so March has 2976 and its last slot is
    // 2975. A lastSlot outside the month, not just -1, selects the whole month.
    const int count = MonthFilePaths::daysInMonth(year, month) * 96;
    if (lastSlot < 0 || lastSlot >= count)
        lastSlot = count - 1;
    QMap<int, QVariantMap> samples;
    for (int slot = 0; slot <= lastSlot; ++slot)
        samples.insert(slot, marked(year, month, slot));
    return writeMonth(location, year, month, samples);
}
