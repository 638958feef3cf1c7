#pragma once
#include <QDateTime>
#include <QString>

// Conversions between the program's instants (seconds since 2001-01-01 00:00:00 UTC) and dates.
namespace NivoTime {
constexpr double referenceEpochOffset = 978307200.0;   // 2001-01-01 in Unix seconds

double fromDateTime(const QDateTime &dateTime);
QDateTime toDateTime(double secondsSinceReference);   // local time
// ISO 8601 date and time, read as local time unless it carries a zone.
bool parseIso(const QString &text, double *secondsSinceReference);
}   // namespace NivoTime
