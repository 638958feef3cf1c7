#pragma once
#include <QDateTime>
#include <QString>

// Small pieces every alert uses: the place gate, the recipients, names and times in texts.
namespace AlertCommon {
// Readings without a match a conditions or rule alert waits for before it may fire again, so
// one spell of weather raises one alert.
constexpr int hysteresisLimit = 7;

// A location-set menu value plus 1 is a bit set of the places (bit 0 = location index 0).
bool isLocationInSet(qint64 menuValue, int locationIndex);

// Recipient 1 or 2 (settings Email1, Email2): valid when the setting is not empty.
bool is_email_address_valid(int which);
QString emailAddress(int which);

QString locationName(int locationIndex);   // the display name (Location1 ... Location3)
QDateTime now();                           // the program's "now", local time
QString timeNow(const QString &format);    // now, strftime-style

// Outside text (names, conditions) for a one-line text: every control character, line breaks
// included, becomes a blank, so it cannot end a mail header or a modem message early.
QString oneLine(const QString &text);
}   // namespace AlertCommon
