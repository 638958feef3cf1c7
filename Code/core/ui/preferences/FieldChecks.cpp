/*
 * Gives the preference fields their checks by passing each text on to SettingValidation. Checks
 * without options are plain functions that already fit Check, while url() and existingFile() take
 * options and return a function that remembers them.
 */
#include "FieldChecks.h"
#include "settings/SettingValidation.h"

// The checks live beside the settings table, where the command line uses them too.
namespace FieldChecks {

QString oneLine(const QString &text)
{
    return SettingValidation::oneLine(text);
}

QString emailAddress(const QString &text)
{
    return SettingValidation::emailAddress(text);
}

QString telephoneNumber(const QString &text)
{
    return SettingValidation::telephoneNumber(text);
}

Check url(const QStringList &schemes, bool mayBeEmpty)
{
    // The list is captured by value, so the check still works after the caller's temporary list is
    // gone.
    return [schemes, mayBeEmpty](const QString &text) {
        return SettingValidation::url(text, schemes, mayBeEmpty);
    };
}

QString folder(const QString &text)
{
    return SettingValidation::folder(text);
}

Check existingFile(const QStringList &suffixes)
{
    return
        [suffixes](const QString &text) { return SettingValidation::existingFile(text, suffixes); };
}

QString devicePath(const QString &text)
{
    return SettingValidation::devicePath(text);
}
}   // namespace FieldChecks
