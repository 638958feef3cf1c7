#pragma once
#include <QStringList>

// "nivostat config list|get KEY|set KEY VALUE": the settings of a profile without windows, read
// and written by their typed keys; a value is checked against its key before it is stored.
namespace ConfigCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace ConfigCommand
