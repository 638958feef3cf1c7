/*
 * Sends one SMS through the shared modem and turns its asynchronous outcome into an exit code: 0
 * for accepted, 1 for not delivered, 2 when a number in the settings is too short to try.
 */
#include "SmsTestCommand.h"
#include "notify/TapProtocol.h"
#include "notify/modem.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QEventLoop>
#include <cstdio>

namespace {
void say(FILE *stream, const char *text)
{
    std::fprintf(stream, "%s\n", text);
    // Flushed at once so the line appears even when the stream is a pipe or file.
    std::fflush(stream);
}
}   // namespace

const char *const SmsTestCommand::usage = "[TEXT...]";
const char *const SmsTestCommand::summary =
    "send a test SMS through the modem with the profile's settings and wait for the outcome";

int SmsTestCommand::run(const QStringList &arguments)
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    const QString centre = settings->stringForKey(Keys::SMSCentreNumber);
    const QString number = settings->stringForKey(Keys::SMSTelNumber);
    if (centre.size() < 2) {
        say(stderr, "Could not send a test SMS as the center telephone number is not valid.");
        return 2;
    }
    if (number.size() < 2) {
        say(stderr, "Could not send a test SMS as the mobile telephone number is not valid.");
        return 2;
    }
    const QString text =
        arguments.isEmpty() ? QStringLiteral("Test message from Nivostat") : arguments.join(u' ');

    modem *smsModem = modem::sharedInstance();
    QEventLoop loop;
    bool accepted = false;
    // Connected before the call starts, so an outcome reported from within startSMS is not lost.
    QObject::connect(smsModem, &modem::sendFinished, &loop, [&](bool done) {
        accepted = done;
        loop.quit();
    });
    smsModem->startSMS(centre, TapProtocol::transactionFields(number, text));
    // If the call is already over, quit() has come and gone, and entering the loop now would wait
    // for a signal that has been sent.
    if (smsModem->isSMSInProgress())
        loop.exec();
    say(stdout, accepted ? "The message centre accepted the test message."
                         : "The test message was not delivered.");
    return accepted ? 0 : 1;
}
