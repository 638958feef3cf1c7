#pragma once
#include <QStringList>

// "nivostat generate-test-archive [--force]": the three places become debug places with a
// test history of 2001 to 2004. A profile that holds readings is refused without --force.
namespace GenerateTestArchiveCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace GenerateTestArchiveCommand
