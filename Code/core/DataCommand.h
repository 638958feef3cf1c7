#pragma once
#include <QStringList>

// "nivostat data check|backup FILE|restore FILE [--yes]": the data folder's places and months
// with every problem found, its backup as one .tar.gz file, and its restore from one.
namespace DataCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace DataCommand
