/*
 * Turns a reading into the GET address of a weather network. Each request collects name and value
 * pairs, adding a quantity only when it was received, and withQuery() encodes them and puts them
 * on the station's base address. wunderground() and wow() share their imperial fields through
 * addImperial() and differ in how the station signs in; windy() builds its own metric list and
 * puts the key in the path.
 */
#include "NetworkRequests.h"
#include "base/NivoBuild.h"

#include <QList>
#include <QPair>
#include <cmath>

namespace {
using Fields = QList<QPair<QString, QString>>;

double fahrenheit(double celsius)
{
    return celsius * 9.0 / 5.0 + 32.0;
}
double inchesOfMercury(double hPa)
{
    return hPa / 33.8638866667;
}
double milesPerHour(double kmh)
{
    return kmh / 1.609344;
}
double inches(double mm)
{
    return mm / 25.4;
}

// A small negative value can round to "-0.0", and the sign is then dropped. For example, -17.8 °C
// is -0.04 °F, which is sent as "0.0".
QString number(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(u'-') && text.toDouble() == 0)
        text.remove(0, 1);
    return text;
}

void add(Fields &fields, const char *name, const std::optional<double> &value, int decimals,
         double (*convert)(double) = nullptr)
{
    // A missing, infinite or NaN value adds no field at all, so the service does not take it for a
    // measured zero.
    if (!value || !std::isfinite(*value))
        return;
    fields.append(
        {QString::fromLatin1(name), number(convert ? convert(*value) : *value, decimals)});
}

// Every value percent-encoded, so that a key holding "+", "&" or "=" arrives as typed.
QUrl withQuery(QUrl url, const Fields &fields)
{
    QString query;
    for (const auto &[name, value] : fields) {
        if (!query.isEmpty())
            query += u'&';
        query += QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    // The text is encoded already; strict mode takes it as it stands, so a "+" sent as %2B stays
    // that way. A query in the base address is replaced.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// The fields Weather Underground's protocol gives a reading, WOW's alike.
void addImperial(Fields &fields, const PublishedReading &reading)
{
    fields.append({QStringLiteral("dateutc"),
                   reading.time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    add(fields, "tempf", reading.temperature, 1, fahrenheit);
    add(fields, "humidity", reading.humidity, 0);
    add(fields, "dewptf", reading.dewpoint, 1, fahrenheit);
    // Three decimals, as an inch of mercury is a large step: 1013.25 hPa becomes 29.921.
    add(fields, "baromin", reading.pressure, 3, inchesOfMercury);
    add(fields, "windspeedmph", reading.windspeed, 1, milesPerHour);
    // A direction means little without a wind speed, so it is sent only along with one.
    if (reading.windspeed)
        add(fields, "winddir", reading.winddirection, 0);
    // The hour's rain at the rate of the reading.
    add(fields, "rainin", reading.precipitation, 2, inches);
    add(fields, "dailyrainin", reading.rainToday, 2, inches);
    fields.append({QStringLiteral("softwaretype"), NetworkRequests::softwareType()});
}
}   // namespace

QString NetworkRequests::softwareType()
{
    return QStringLiteral("Nivostat %1").arg(NivoBuild::version());
}

QUrl NetworkRequests::wunderground(const Station &station, const PublishedReading &reading)
{
    Fields fields{{QStringLiteral("ID"), station.id}, {QStringLiteral("PASSWORD"), station.key}};
    addImperial(fields, reading);
    fields.append({QStringLiteral("action"), QStringLiteral("updateraw")});
    return withQuery(station.base, fields);
}

QUrl NetworkRequests::wow(const Station &station, const PublishedReading &reading)
{
    Fields fields{{QStringLiteral("siteid"), station.id},
                  {QStringLiteral("siteAuthenticationKey"), station.key}};
    addImperial(fields, reading);
    return withQuery(station.base, fields);
}

QUrl NetworkRequests::windy(const Station &station, int stationNumber,
                            const PublishedReading &reading)
{
    QUrl url = station.base;
    // Path and key are both joined in encoded form. A slash in the key becomes %2F and so does not
    // split the path.
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(station.key)), QUrl::StrictMode);
    Fields fields{{QStringLiteral("station"), QString::number(stationNumber)},
                  {QStringLiteral("time"),
                   reading.time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))}};
    add(fields, "temp", reading.temperature, 1);
    // From km/h to m/s: 36 becomes 10.0.
    add(fields, "wind", reading.windspeed, 1, [](double kmh) { return kmh / 3.6; });
    if (reading.windspeed)
        add(fields, "winddir", reading.winddirection, 0);
    add(fields, "rh", reading.humidity, 0);
    add(fields, "dewpoint", reading.dewpoint, 1);
    // From hPa to Pa: 1013.2 becomes 101320.
    add(fields, "pressure", reading.pressure, 0, [](double hPa) { return hPa * 100.0; });
    add(fields, "precip", reading.precipitation, 1);
    return withQuery(url, fields);
}
