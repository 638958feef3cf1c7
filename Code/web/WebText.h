#pragma once
#include <QByteArray>
#include <QString>
#include <array>

// Text on its way into a published page.
namespace WebText {
// Plain text made safe inside markup and attribute values: & < > " ' as entities.
QString escape(const QString &text);
// The page as ASCII bytes: every character outside ASCII becomes a numeric character reference,
// so a degree sign survives any server's idea of the encoding.
QByteArray toAsciiWithReferences(const QString &text);
// The page with no way to a place out of use, whose conditions page is not written: a part
// between <!--place N--> and <!--/place N--> goes, and a link to conditionsN.html keeps only its
// text.
QString withoutUnusedPlaces(QString page, const std::array<bool, 3> &inUse);
}   // namespace WebText
