#pragma once
#include "WeatherSample.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// One month of one location in memory, as held by the data manager between loads and saves:
// the root keys of the month file and one sample dictionary per 15-minute slot. Values keep the
// property-list types they were read or made with (qint64 integers, double reals, QString,
// QByteArray data, bool, QDateTime dates, nested QVariantList / QVariantMap).
struct MonthDictionary
{
    static constexpr qint64 currentDataVersion = 3;

    qint64 data_version = currentDataVersion;
    double date_of_last_sample = 0;   // seconds since 2001-01-01 UTC
    double month_start_date = 0;      // day 1, 00:00:01 local time, in the same seconds
    QList<QVariantMap> sampleArray;   // element k is slot k; its size is number_of_samples
    QVariantMap otherKeys;            // root keys this program does not use, kept as read

    qint64 number_of_samples() const { return sampleArray.size(); }

    // A new month of empty slots (validation 0, the built-in defaults, "N/A" conditions).
    static MonthDictionary newMonth(double month_start_date, double date_of_last_sample,
                                    int daysInMonth);
    static QVariantMap newSampleDict();

    // The record of a slot with the defaults for absent keys; the defaults when out of range.
    WeatherSample sampleAt(qsizetype slot) const;
    // The record of one sample dictionary, each absent or mistyped key taking its default:
    // temperature, dew point and windchill 10, pressure 1000, wind direction 180, the rest 0.
    static WeatherSample sampleFromDict(const QVariantMap &dict);
    static WeatherSample defaultSample();
    // Makes the header agree with the month (1-12) of year that the file's path names: a
    // month_start_date outside that month (in the zone the program runs in) becomes the
    // month's first second, and a sampleArray shorter than the month gets empty slots. What
    // disagreed, or an empty string when everything agreed.
    QString conformTo(int year, int month);

    // A validation number truncated toward zero; 0 when it does not fit an int.
    static int validationFromNumber(double value);
};
