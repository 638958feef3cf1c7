/*
 * Builds the two lines an APRS-IS server takes from a weather station: the login and the weather
 * packet. Call signs are trimmed and put in capitals on every path, so the checks, the passcode
 * and the packet agree on them. Readings are converted to the packet's units and written in fixed
 * widths, which receivers rely on to find each value.
 */
#include "AprsWeather.h"
#include "base/NivoBuild.h"

#include <QRegularExpression>
#include <cmath>

namespace {
QString baseCall(const QString &callSign)
{
    // " cw1234-5 " gives "CW1234".
    return callSign.trimmed().toUpper().section(u'-', 0, 0);
}

QString digits(long value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Degrees as degrees, minutes and hundredths of minutes, with the hemisphere.
QString position(double degrees, int degreeWidth, char positive, char negative)
{
    // Rounding once on the whole number of hundredths lets the carry reach the degrees: 49.99999
    // gives 300000 and so 5000.00N, not 60 minutes. 49.0583 gives 294350 and so 4903.50N.
    const long hundredths = std::lround(std::fabs(degrees) * 6000.0);
    return digits(hundredths / 6000, degreeWidth) + digits((hundredths % 6000) / 100, 2) + u'.' +
           digits(hundredths % 100, 2) + QLatin1Char(degrees < 0 ? negative : positive);
}

QString field(const std::optional<double> &value, int width, double (*convert)(double))
{
    // Dots of the same width stand for a missing value and keep the later fields in place.
    if (!value || !std::isfinite(*value))
        return QString(width, u'.');
    const long number = std::lround(convert(*value));
    // The sign takes one of the places, so -5 becomes "-05" and anything below -99 stays at "-99".
    if (number < 0)
        return u'-' + digits(std::min(-number, 99L), width - 1);
    return digits(std::min(number, 999L), width);
}

// Hundredths of an inch from millimetres.
double hundredthsOfInch(double mm)
{
    // Negative amounts count as none; 25.4 mm gives 100.
    return std::max(0.0, mm) / 0.254;
}
}   // namespace

bool AprsWeather::isCwopId(const QString &callSign)
{
    static const QRegularExpression cwop(QStringLiteral("^[A-Z]W\\d{4,5}$"));
    return cwop.match(baseCall(callSign)).hasMatch();
}

int AprsWeather::passcode(const QString &callSign)
{
    // These identifiers have no passcode and log in with -1.
    if (isCwopId(callSign))
        return -1;
    const QByteArray call = baseCall(callSign).left(10).toLatin1();
    int hash = 0x73e2;
    // Characters are taken in pairs, the first into the high byte and the second into the low one;
    // the last of an odd number goes into the high byte alone. "AB" gives 0x73e2 ^ 0x4142 =
    // 0x32a0, which is 12960.
    for (qsizetype i = 0; i < call.size(); i += 2) {
        hash ^= uchar(call[i]) << 8;
        if (i + 1 < call.size())
            hash ^= uchar(call[i + 1]);
    }
    return hash & 0x7fff;
}

bool AprsWeather::checkCallSign(const QString &callSign, QString *problem)
{
    // Three to nine letters or digits, with an optional suffix of one or two after a dash.
    // *problem is left untouched when the call sign passes.
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9]{3,9}(-[A-Z0-9]{1,2})?$"));
    if (form.match(callSign.trimmed().toUpper()).hasMatch())
        return true;
    *problem = QStringLiteral("the call sign \"%1\" is not one APRS-IS takes (letters and "
                              "digits, such as CW1234 or a radio amateur's call)")
                   .arg(callSign);
    return false;
}

QByteArray AprsWeather::login(const QString &callSign)
{
    return QStringLiteral("user %1 pass %2 vers Nivostat %3\r\n")
        .arg(callSign.trimmed().toUpper())
        .arg(passcode(callSign))
        .arg(NivoBuild::version())
        .toLatin1();
}

QByteArray AprsWeather::packet(const QString &callSign, double latitude, double longitude,
                               const PublishedReading &reading)
{
    // The time is marked with z, so it must be UTC: the 9th at 07:05 becomes 090705z.
    const QDateTime utc = reading.time.toUTC();
    QString text = callSign.trimmed().toUpper() + QStringLiteral(">APRS,TCPIP*:@") +
                   utc.toString(QStringLiteral("ddHHmm")) + u'z' + position(latitude, 2, 'N', 'S') +
                   u'/' + position(longitude, 3, 'E', 'W') + u'_';
    const bool wind = reading.windspeed.has_value();
    // Without a speed the direction is left out too. The double remainder brings -10 to 350, and
    // north is sent as 360 because 000 does not stand for it.
    text += field(wind ? reading.winddirection : std::nullopt, 3, [](double degrees) {
        const double direction = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
        return std::lround(direction) == 0 ? 360.0 : direction;
    });
    text += u'/' + field(reading.windspeed, 3, [](double kmh) { return kmh / 1.609344; });
    // No gust is reported, but its place is kept with dots. The rain, humidity and pressure fields
    // below carry their own letters and are simply left out when missing.
    text += QStringLiteral("g...");
    text += u't' + field(reading.temperature, 3, [](double c) { return c * 9.0 / 5.0 + 32.0; });
    if (reading.precipitation)
        text += u'r' + field(reading.precipitation, 3, hundredthsOfInch);
    if (reading.rainLastDay)
        text += u'p' + field(reading.rainLastDay, 3, hundredthsOfInch);
    if (reading.rainToday)
        text += u'P' + field(reading.rainToday, 3, hundredthsOfInch);
    if (reading.humidity && std::isfinite(*reading.humidity)) {
        // 100 percent is written as 00, so the lower limit of 1 keeps a reading of 0 from being
        // taken for 100.
        const long humidity = std::clamp(std::lround(*reading.humidity), 1L, 100L);
        text += u'h' + digits(humidity % 100, 2);
    }
    // Tenths in five digits: 987.6 becomes b09876.
    if (reading.pressure && std::isfinite(*reading.pressure))
        text += u'b' + digits(std::clamp(std::lround(*reading.pressure * 10.0), 0L, 99999L), 5);
    text += QStringLiteral("Nivostat\r\n");
    return text.toLatin1();
}
