#pragma once
#include <QStringList>

// "nivostat export --from WHEN --to WHEN [--locations N] [--items LIST] [--output FILE]": the
// data export as tab-separated text, on standard output or into a file written whole.
namespace ExportCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace ExportCommand
