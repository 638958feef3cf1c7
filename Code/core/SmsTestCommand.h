#pragma once
#include <QStringList>

// "nivostat sms-test [TEXT...]": sends a test message through the modem with the profile's
// settings and waits until the call is over; 0 when the centre accepted it.
namespace SmsTestCommand {
extern const char *const usage;
extern const char *const summary;
int run(const QStringList &arguments);
}   // namespace SmsTestCommand
