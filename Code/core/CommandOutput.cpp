/*
 * Writes the commands' results to standard output and their complaints to standard error, both as
 * UTF-8 and flushed at once, and reads the dates given as arguments.
 */
#include "CommandOutput.h"

#include "base/NaturalDateParser.h"

#include <QDateTime>
#include <cstdio>

void CommandOutput::print(const QString &text)
{
    printBytes(text.toUtf8());
}

void CommandOutput::printBytes(const QByteArray &bytes)
{
    // Written by length, so percent signs and zero bytes go out unchanged. The flush keeps this
    // text ahead of a later error line when both streams end in the same place.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void CommandOutput::fail(const char *command, const QString &line)
{
    std::fprintf(stderr, "nivostat %s: %s\n", command, line.toUtf8().constData());
    std::fflush(stderr);
}

void CommandOutput::nameSkippedFiles(const char *command, const QStringList &files)
{
    for (const QString &file : files) {
        fail(command, QStringLiteral("skipped the unreadable month file %1; its month counts as "
                                     "never recorded")
                          .arg(file));
    }
}

bool CommandOutput::dateOfOption(const QString &option, const QString &text, QDateTime *date,
                                 QString *error)
{
    // An empty result means no date was recognised; *date is then left untouched.
    const std::optional<QDateTime> parsed = NaturalDateParser::dateWithNaturalLanguageString(text);
    if (!parsed) {
        *error = QStringLiteral("%1: '%2' is not a date (try a date and time such as "
                                "2026-03-05T14:30, \"yesterday\" or \"3 hours ago\")")
                     .arg(option, text);
        return false;
    }
    *date = *parsed;
    return true;
}
