#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class QDateTime;

// What the command words print: their text on standard output, a mistake or a failure as one
// line on standard error naming the command.
namespace CommandOutput {
void print(const QString &text);
// Bytes already in UTF-8, as they are.
void printBytes(const QByteArray &bytes);
void fail(const char *command, const QString &line);
// Names the month files a load skipped as unreadable, one line each on standard error.
void nameSkippedFiles(const char *command, const QStringList &files);
// The date a WHEN argument names; false (and *error naming the option) when it names none.
bool dateOfOption(const QString &option, const QString &text, QDateTime *date, QString *error);
}   // namespace CommandOutput
