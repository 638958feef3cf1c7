#pragma once
#include "PublishedReading.h"

#include <QString>
#include <QUrl>

// The upload requests of the weather networks that take a reading as an HTTP GET, each with the
// field names and units its service documents.
namespace NetworkRequests {
struct Station
{
    QUrl base;     // the service's upload address
    QString id;    // the station's name at the service
    QString key;   // its password, key or PIN
};

QString softwareType();
// Weather Underground's PWS upload protocol, which PWSweather speaks as well: imperial units,
// the time in UTC, action=updateraw.
QUrl wunderground(const Station &station, const PublishedReading &reading);
// The Met Office's Weather Observations Website: the same fields under siteid and
// siteAuthenticationKey.
QUrl wow(const Station &station, const PublishedReading &reading);
// Windy's station API: the key in the path, metric units (m/s, Pa, mm in the past hour), the
// station's number among the owner's in station.
QUrl windy(const Station &station, int stationNumber, const PublishedReading &reading);
}   // namespace NetworkRequests
