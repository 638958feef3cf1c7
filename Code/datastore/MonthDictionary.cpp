/*
 * Builds, reads and repairs a month held as a list of property-list dictionaries, 96 to a day.
 * newMonth fills the list with the default dictionary, sampleAt and sampleFromDict turn an entry
 * into a WeatherSample, and conformTo brings the start date and the list's length into line with a
 * given year and month. The defaults stand both in newSampleDict and in defaultSample; change them
 * together, or an absent key would read differently from an untouched slot.
 */
#include "MonthDictionary.h"

#include "MonthFilePaths.h"
#include "base/NivoTime.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <limits>

MonthDictionary MonthDictionary::newMonth(double month_start_date, double date_of_last_sample,
                                          int daysInMonth)
{
    MonthDictionary month;
    month.month_start_date = month_start_date;
    month.date_of_last_sample = date_of_last_sample;
    const QVariantMap empty = newSampleDict();
    // A 30-day month gets 30 * 96 = 2880 slots. QVariantMap is implicitly shared, so the slots
    // share one map's data until one of them is modified.
    month.sampleArray.fill(empty, qsizetype(daysInMonth) * 96);
    return month;
}

QVariantMap MonthDictionary::newSampleDict()
{
    // There is no rh key here, so the rh of an untouched slot comes from defaultSample.
    return {
        {QStringLiteral("validation"), qint64(0)},
        {QStringLiteral("temperature_C"), qint64(10)},
        {QStringLiteral("dewpoint_C"), qint64(10)},
        {QStringLiteral("wind_chill_C"), qint64(10)},
        {QStringLiteral("pressure_mB"), 1000.0},
        {QStringLiteral("windspeed_kph"), qint64(0)},
        {QStringLiteral("precipitation_mm"), qint64(0)},
        {QStringLiteral("winddirection_degrees"), 180.0},
        {QStringLiteral("visibility_km"), qint64(0)},
        {QStringLiteral("current_conditions"), QStringLiteral("N/A")},
        {QStringLiteral("user_notes"), QString()},
        {QStringLiteral("time_of_sample"), qint64(0)},
    };
}

WeatherSample MonthDictionary::defaultSample()
{
    WeatherSample sample;
    sample.temperature_C = 10.0f;
    sample.dewpoint_C = 10.0f;
    sample.windchill_C = 10.0f;
    sample.pressure_mB = 1000.0f;
    sample.winddirection_degrees = 180.0f;
    return sample;
}

WeatherSample MonthDictionary::sampleAt(qsizetype slot) const
{
    if (slot < 0 || slot >= sampleArray.size())
        return defaultSample();
    return sampleFromDict(sampleArray.at(slot));
}

namespace {

// A number of the dictionary, or nothing for an absent key or another type.
bool numberOf(const QVariantMap &dict, const QString &key, double *value)
{
    const auto found = dict.constFind(key);
    if (found == dict.constEnd())
        return false;
    switch (found->typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        *value = found->toDouble();
        return true;
    default:
        return false;
    }
}

void readFloat(const QVariantMap &dict, const QString &key, float *field)
{
    double value = 0;
    if (numberOf(dict, key, &value))
        *field = float(value);
}

}   // namespace

WeatherSample MonthDictionary::sampleFromDict(const QVariantMap &dict)
{
    WeatherSample sample = defaultSample();
    readFloat(dict, QStringLiteral("temperature_C"), &sample.temperature_C);
    readFloat(dict, QStringLiteral("dewpoint_C"), &sample.dewpoint_C);
    readFloat(dict, QStringLiteral("windspeed_kph"), &sample.windspeed_kmh);
    readFloat(dict, QStringLiteral("pressure_mB"), &sample.pressure_mB);
    readFloat(dict, QStringLiteral("winddirection_degrees"), &sample.winddirection_degrees);
    readFloat(dict, QStringLiteral("wind_chill_C"), &sample.windchill_C);
    readFloat(dict, QStringLiteral("rh"), &sample.rh);
    readFloat(dict, QStringLiteral("visibility_km"), &sample.visibility_km);
    readFloat(dict, QStringLiteral("precipitation_mm"), &sample.precipitation_mm);

    double value = 0;
    // Taken as a double, not through readFloat: a float near 700,000,000 seconds can only hold
    // multiples of 64.
    if (numberOf(dict, QStringLiteral("time_of_sample"), &value))
        sample.time_of_sample = value;
    if (numberOf(dict, QStringLiteral("validation"), &value))
        sample.validation = validationFromNumber(value);

    const auto conditions = dict.constFind(QStringLiteral("current_conditions"));
    if (conditions != dict.constEnd() && conditions->typeId() == QMetaType::QString)
        sample.setConditions(conditions->toString());
    return sample;
}

// Both limits lie one beyond int's own and are exclusive, because truncation comes after the test:
// 2147483647.5 passes and gives 2147483647, while 2147483648.0 gives 0. NaN fails every
// comparison, so the negated test catches it before the cast, which would be undefined for it.
int MonthDictionary::validationFromNumber(double value)
{
    // Truncated toward zero; values beyond the range of int (and NaN) count as 0.
    if (!(value > double(std::numeric_limits<int>::min()) - 1.0 &&
          value < double(std::numeric_limits<int>::max()) + 1.0))
        return 0;
    return int(std::trunc(value));
}

QString MonthDictionary::conformTo(int year, int month)
{
    QStringList disagreements;
    const QDateTime first(QDate(year, month, 1), QTime(0, 0, 1), Qt::LocalTime);
    // A NaN or infinite start names no calendar day, so it is replaced before any year and month
    // are compared.
    if (!std::isfinite(month_start_date)) {
        disagreements.append(QStringLiteral("its month_start_date is not a date"));
        month_start_date = NivoTime::fromDateTime(first);
    } else {
        const QDate start = NivoTime::toDateTime(month_start_date).date();
        if (start.year() != year || start.month() != month) {
            disagreements.append(QStringLiteral("its month_start_date is %1")
                                     .arg(start.toString(QStringLiteral("yyyy-MM-dd"))));
            month_start_date = NivoTime::fromDateTime(first);
        }
    }
    const qsizetype samples = qsizetype(MonthFilePaths::daysInMonth(year, month)) * 96;
    // February 2024 needs 29 * 96 = 2784 slots, so a list of 2688 gets 96 empty ones at its end
    // and existing samples keep their slots. A longer list is not cut.
    if (sampleArray.size() < samples) {
        disagreements.append(QStringLiteral("it holds %1 of the month's %2 samples")
                                 .arg(sampleArray.size())
                                 .arg(samples));
        const QVariantMap empty = newSampleDict();
        while (sampleArray.size() < samples)
            sampleArray.append(empty);
    }
    return disagreements.join(QStringLiteral(" and "));
}
