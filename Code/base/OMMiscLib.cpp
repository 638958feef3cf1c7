/*
 * Cuts marked pieces out of a text and rounds floats, holding no state of its own. The caller's
 * range carries the position between calls, so repeating a successful call with the same range
 * walks on to the next marked piece.
 */
#include "OMMiscLib.h"

#include <QStringView>
#include <algorithm>
#include <cmath>

namespace {

// Position of marker within [from, from + length) of text, or -1; an empty marker is never found.
qsizetype findMarker(QStringView text, const QString &marker, qsizetype from, qsizetype length)
{
    if (marker.isEmpty() || length < marker.size())
        return -1;
    const qsizetype found = text.mid(from, length).indexOf(marker, 0, Qt::CaseInsensitive);
    return found < 0 ? -1 : from + found;
}

}   // namespace

std::optional<QString> OMMiscLib::getStringWithLeftBound(const QString &left, const QString &right,
                                                         const QString &string, qsizetype length,
                                                         Range *lastRange)
{
    const qsizetype textLength = std::clamp<qsizetype>(length, 0, string.size());
    const QStringView text = QStringView(string).first(textLength);

    const qsizetype from = std::clamp<qsizetype>(lastRange->location, 0, textLength);
    const qsizetype span = std::clamp<qsizetype>(lastRange->length, 0, textLength - from);
    const qsizetype leftPosition = findMarker(text, left, from, span);
    if (leftPosition < 0) {
        lastRange->location = 0;
        return std::nullopt;
    }
    lastRange->location = leftPosition;
    lastRange->length = left.size();

    const qsizetype start = leftPosition + left.size();
    // The right marker may lie beyond the range's own length; this search runs to the text's end.
    const qsizetype rightPosition = findMarker(text, right, start, textLength - start);
    if (rightPosition < 0)
        return std::nullopt;

    // With markers "<b>" and "</b>", "x<B>hi</B>y" has them at 1 and 6: "hi" is returned and the
    // range becomes position 10, length 1.
    lastRange->location = rightPosition + right.size();
    lastRange->length = textLength - lastRange->location;
    return text.mid(start, rightPosition - start).toString();
}

float OMMiscLib::OMroundf(float x)
{
    float i = std::trunc(x);
    // 2.5 stays 2 and 2.6 becomes 3; -2.6 becomes -3.
    if (std::fabs(x - i) > 0.5f)
        i += x > 0.0f ? 1.0f : -1.0f;
    return i;
}
