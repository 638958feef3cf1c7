/*
 * Connects each command word with the function that runs it. A single static table holds the name,
 * help texts, function and history mark of every command; find() looks a word up in it, and the
 * public functions answer from the row found. The help text is made from the same rows, in table
 * order, so a new row makes a command both runnable and documented.
 */
#include "Commands.h"
#include "ConfigCommand.h"
#include "DataCommand.h"
#include "DoctorCommand.h"
#include "ExportCommand.h"
#include "GenerateTestArchiveCommand.h"
#include "LocationCommand.h"
#include "PasswordCommand.h"
#include "QueryCommand.h"
#include "SmsTestCommand.h"
#include "StatsCommand.h"
#include "TestMailCommand.h"

#include <vector>

namespace {
// One line per command; its implementation lives in a file of its own.
const std::vector<Commands::Entry> &entries()
{
    // Built on the first call and kept until the program ends, so the pointers find() returns stay
    // valid. A row without the last field gets readsHistory = false.
    static const std::vector<Commands::Entry> table = {
        {"config", ConfigCommand::usage, ConfigCommand::summary, &ConfigCommand::run},
        {"data", DataCommand::usage, DataCommand::summary, &DataCommand::run},
        {"doctor", DoctorCommand::usage, DoctorCommand::summary, &DoctorCommand::run},
        {"export", ExportCommand::usage, ExportCommand::summary, &ExportCommand::run, true},
        {"query", QueryCommand::usage, QueryCommand::summary, &QueryCommand::run, true},
        {"generate-test-archive", GenerateTestArchiveCommand::usage,
         GenerateTestArchiveCommand::summary, &GenerateTestArchiveCommand::run},
        {"password", "smtp|ftp|mqtt",
         "store the SMTP, FTP or MQTT password, read from standard input", &PasswordCommand::run},
        {"sms-test", SmsTestCommand::usage, SmsTestCommand::summary, &SmsTestCommand::run},
        {"location", LocationCommand::usage, LocationCommand::summary, &LocationCommand::run},
        {"test-mail", TestMailCommand::usage, TestMailCommand::summary, &TestMailCommand::run},
        {"stats", "", "print the statistics of the places in use, plain", &StatsCommand::run, true},
    };
    return table;
}

// The match is exact, case included, and the first row wins. Callers must expect nullptr for an
// unknown word.
const Commands::Entry *find(const QString &name)
{
    for (const Commands::Entry &entry : entries())
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}
}   // namespace

bool Commands::isCommand(const QString &name)
{
    return find(name) != nullptr;
}

bool Commands::readsHistoryOnly(const QString &name)
{
    const Entry *entry = find(name);
    return entry && entry->readsHistory;
}

int Commands::run(const QString &name, const QStringList &arguments)
{
    const Entry *entry = find(name);
    // An unknown word gives 2, the status for bad arguments.
    return entry ? entry->run(arguments) : 2;
}

QString Commands::helpText()
{
    if (entries().empty())
        return {};
    QString text = QStringLiteral("Commands (they read the profile beside a running Nivostat):\n");
    for (const Entry &entry : entries()) {
        // Both texts go into one arg() call, so a percent marker inside the name would not be
        // filled with the usage.
        text +=
            QStringLiteral("  %1 %2\n").arg(QLatin1String(entry.name), QLatin1String(entry.usage));
        text += QStringLiteral("      %1\n").arg(QLatin1String(entry.summary));
    }
    return text + u'\n';
}
