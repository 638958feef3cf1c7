/*
 * Shifts between Unix milliseconds and seconds since the reference instant, so both directions and
 * the ISO parser share one offset.
 */
#include "NivoTime.h"

#include <cmath>

double NivoTime::fromDateTime(const QDateTime &dateTime)
{
    return double(dateTime.toMSecsSinceEpoch()) / 1000.0 - referenceEpochOffset;
}

QDateTime NivoTime::toDateTime(double secondsSinceReference)
{
    // Rounding, not truncation, keeps a millisecond that binary fractions put just below its whole
    // number.
    const double ms = std::round((secondsSinceReference + referenceEpochOffset) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms)).toLocalTime();
}

bool NivoTime::parseIso(const QString &text, double *secondsSinceReference)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    // On failure the output keeps its old value.
    if (!parsed.isValid())
        return false;
    *secondsSinceReference = fromDateTime(parsed);
    return true;
}
