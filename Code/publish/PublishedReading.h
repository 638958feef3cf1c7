#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// One place's reading as it leaves the program for other systems: the quantities that were
// measured, in the record's units (°C, %, hPa, km/h, degrees, mm per hour); a quantity left
// empty was not received.
struct PublishedReading
{
    int place = 1;   // 1-3
    QString placeName;
    QDateTime time;
    std::optional<double> temperature;
    std::optional<double> dewpoint;
    std::optional<double> windchill;
    std::optional<double> humidity;
    std::optional<double> pressure;
    std::optional<double> windspeed;
    std::optional<double> winddirection;
    std::optional<double> precipitation;
    std::optional<double> rainToday;     // mm since local midnight, this reading's share in it
    std::optional<double> rainLastDay;   // mm in the past 24 hours
    QString conditions;
};
