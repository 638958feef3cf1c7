#pragma once
#include <QByteArray>
#include <QString>

// Text on its way into a published page.
namespace WebText {
// Plain text made safe inside markup and attribute values: & < > " ' as entities.
QString escape(const QString &text);
// The page as ASCII bytes: every character outside ASCII becomes a numeric character reference,
// so a degree sign survives any server's idea of the encoding.
QByteArray toAsciiWithReferences(const QString &text);
}   // namespace WebText
