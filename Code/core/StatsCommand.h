#pragma once
#include <QStringList>

// "nivostat stats": the statistics text of the places in use, as plain text on standard output.
// It reads the month files beside a running program and writes nothing.
namespace StatsCommand {
int run(const QStringList &arguments);
}
