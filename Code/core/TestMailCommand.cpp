#include "TestMailCommand.h"
#include "CommandOutput.h"
#include "notify/MailManager.h"
#include "notify/MailTestSheet.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

namespace {
constexpr const char *command = "test-mail";

// The result sheet of the preferences, as lines for the person at the terminal.
class PrintedSheet final : public MailTestSheet
{
public:
    // Keeps title and text on one line and ignores the third argument; a later call replaces the
    // earlier text.
    void showMailTestSheet(const QString &title, const QString &text, const QString &) override
    {
        shown = title + QStringLiteral(": ") + text;
    }
    QString shown;
};
}   // namespace

const char *const TestMailCommand::usage = "[1|2]";
const char *const TestMailCommand::summary =
    "send the test e-mail to address 1 (Email1, the default) or 2 and say whether it went";

int TestMailCommand::run(const QStringList &arguments)
{
    const QString which = arguments.value(0, QStringLiteral("1"));
    if (arguments.size() > 1 || (which != QLatin1String("1") && which != QLatin1String("2"))) {
        CommandOutput::fail(command, QStringLiteral("takes the address to test, 1 or 2"));
        return 2;
    }
    // The check above lets only "1" or "2" through, so the number is one the family has.
    const StringKey key = Keys::Email.ofNumber(which.toInt());
    const QString address = SettingsStore::sharedInstance()->stringForKey(key).trimmed();
    // An address of nothing but blanks counts as not set.
    if (address.isEmpty()) {
        CommandOutput::fail(command, QStringLiteral("no address %1 is set; set it with "
                                                    "\"nivostat config set %2 ADDRESS\"")
                                         .arg(which, key.string()));
        return 1;
    }
    MailManager *mail = MailManager::sharedInstance();
    PrintedSheet sheet;
    if (mail->test_email(address, &sheet)) {
        CommandOutput::print(sheet.shown + u'\n');
        return 0;
    }
    QString cause = mail->lastDeliveryProblem();
    // Line breaks become blanks so that the failure stays on one line.
    cause.replace(u'\n', u' ');
    CommandOutput::fail(
        command, sheet.shown + (cause.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(cause)));
    return 1;
}
