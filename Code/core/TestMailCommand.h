#pragma once
#include <QStringList>

// "nivostat test-mail [1|2]": sends the preferences' test e-mail to address 1 or 2 through the
// profile's mail transport; 0 when it was sent, 1 with the cause when it was not.
namespace TestMailCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace TestMailCommand
