#pragma once
#include <QStringList>

// "nivostat query highest|lowest|average|total QUANTITY --location N --from WHEN --to WHEN":
// the answer sentence of a query over a date range.
namespace QueryCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace QueryCommand
