#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The checks a typed value passes before it is stored: each gives the message to show beside
// the field, or an empty text when the program can use the value.
namespace FieldChecks {
using Check = std::function<QString(const QString &)>;

// One address or nothing.
QString emailAddress(const QString &text);
// Digits, with spaces, dashes, brackets and a leading "+" allowed; or nothing.
QString telephoneNumber(const QString &text);
// An address with one of the schemes (lower case), a host, and no login in it.
Check url(const QStringList &schemes, bool mayBeEmpty = true);
// A folder that exists or can be made under one the user may write to.
QString folder(const QString &text);
// An existing file (with one of the suffixes, when given), or nothing.
Check existingFile(const QStringList &suffixes = {});
// A device under /dev, or nothing.
QString devicePath(const QString &text);
// Anything on one line.
QString oneLine(const QString &text);
}   // namespace FieldChecks
