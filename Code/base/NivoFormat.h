#pragma once
#include <QDateTime>
#include <QString>
#include <QVariantList>

// printf-style and strftime-style formatting for format texts that come from the localization
// table: a bad format or a missing or mistyped argument gives readable text, never a crash.
namespace NivoFormat {
// %@ (any value as text), %s, %d %i %u %ld %lld, %x %X %o, %c, %f %e %g with flags, width and
// precision (for example %-8.1f, %03.0f, %.1f), and %%. A conversion without an argument is
// kept as written; an argument of the wrong kind is shown as text.
QString format(const QString &format, const QVariantList &arguments);

// %a %A %b %B %c %d %e %H %I %j %m %M %p %S %y %Y %Z %z %x %X %n %t %% in English.
QString formatDate(const QString &format, const QDateTime &dateTime);
// Outside text (a place's name) as a label whose "&" marks a keyboard shortcut shows it: each
// "&" doubled, so "Braemar & Cairngorm" keeps its "&".
QString mnemonicSafe(const QString &text);
}   // namespace NivoFormat
