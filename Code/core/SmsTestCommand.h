#pragma once
#include <QStringList>

// "nivostat sms-test [TEXT...]": sends a test message through the modem with the profile's
// settings and waits until the call is over; 0 when the centre accepted it.
namespace SmsTestCommand {
int run(const QStringList &arguments);
}
