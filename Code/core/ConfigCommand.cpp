/*
 * Lists, prints and stores settings by name. run() picks the action by its verb and the exact
 * number of arguments; get() and set() then resolve the name through knownKey(), which reports an
 * unknown one itself. Reading goes straight to the settings store, while set() first checks the
 * text, then takes the profile lock and only then stores and writes. A wrong argument returns 2, a
 * busy profile or a failed write 1.
 */
#include "ConfigCommand.h"
#include "CommandOutput.h"
#include "ProfileLock.h"
#include "settings/SettingValidation.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

namespace {
constexpr const char *command = "config";

// A text on one line: line breaks and tabs written as \n, \r and \t.
QString oneLine(QString text)
{
    // The backslash must come first. Done later, it would double the backslashes written for the
    // line breaks and tabs, and a real line break could no longer be told from a typed \n.
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u'\n', QLatin1String("\\n"));
    text.replace(u'\r', QLatin1String("\\r"));
    text.replace(u'\t', QLatin1String("\\t"));
    return text;
}

// The value as its kind reads it (a bool stored as 1 shows YES).
QString shown(AnySettingKey key, const QVariant &value)
{
    switch (key.kind) {
    case SettingKind::Bool:
        return SettingsStore::toBool(value) ? QStringLiteral("YES") : QStringLiteral("NO");
    case SettingKind::Index:
    case SettingKind::Number:
        return QString::number(SettingsStore::toInteger(value));
    case SettingKind::Float:
        return QString::number(SettingsStore::toDouble(value));
    case SettingKind::Dictionary:
        return QStringLiteral("(%1 entries)").arg(value.toMap().size());
    case SettingKind::String:
        // Leaves the switch for the text form below, where line breaks are escaped so that one
        // setting stays on one line.
        break;
    }
    return oneLine(value.toString());
}

// Returns an invalid key after printing the error, so callers only have to return 2 and must not
// report it again.
AnySettingKey knownKey(const QString &name)
{
    const AnySettingKey key = SettingsDefaults::find(name);
    if (!key.isValid())
        CommandOutput::fail(command, QStringLiteral("unknown setting '%1'; \"nivostat config "
                                                    "list\" names them all")
                                         .arg(oneLine(name)));
    return key;
}

int list()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    QString text;
    for (const SettingsDefaults::Key &entry : SettingsDefaults::table()) {
        const AnySettingKey key(entry.name, entry.kind);
        if (key.kind == SettingKind::Dictionary)
            continue;   // window frames, not typed by hand
        // storedValue() tells whether the setting has a value of its own; objectForKey() gives the
        // value to show in either case. A switch left alone may thus print as KEY=YES, a tab and
        // "(default)".
        const bool isDefault = !settings->storedValue(key).isValid();
        text += key.string() + u'=' + shown(key, settings->objectForKey(key)) +
                (isDefault ? QStringLiteral("\t(default)") : QString()) + u'\n';
    }
    CommandOutput::print(text);
    return 0;
}

int get(const QString &name)
{
    const AnySettingKey key = knownKey(name);
    if (!key.isValid())
        return 2;
    if (key.kind == SettingKind::Dictionary) {
        CommandOutput::fail(command,
                            QStringLiteral("%1 holds window frames, not a value").arg(name));
        return 2;
    }
    // Only the value is printed, without the key or the default mark that list() adds.
    CommandOutput::print(shown(key, SettingsStore::sharedInstance()->objectForKey(key)) + u'\n');
    return 0;
}

int set(const QString &name, const QString &text)
{
    const AnySettingKey key = knownKey(name);
    if (!key.isValid())
        return 2;
    QVariant value;
    QString problem;
    // Key and text are checked before the lock is tried, so a bad value returns 2 even while
    // another Nivostat holds the profile.
    if (!SettingValidation::parse(key, text, &value, &problem)) {
        CommandOutput::fail(
            command,
            QStringLiteral("'%1' is not a value of %2: %3").arg(oneLine(text), name, problem));
        return 2;
    }
    // Stays in scope until the function returns, so the lock covers both the change and the
    // writing of the file.
    ProfileLock lock;
    if (QString busy; !lock.tryLock(&busy)) {
        CommandOutput::fail(command, busy + QStringLiteral("; change the setting in its "
                                                           "Preferences, or quit it first"));
        return 1;
    }
    SettingsStore *settings = SettingsStore::sharedInstance();
    settings->setObject(value, key);
    // This result decides the exit status: without it, a settings file that cannot be written
    // would still end in 0.
    if (!settings->synchronize()) {
        CommandOutput::fail(
            command, QStringLiteral("cannot write the settings file %1").arg(settings->fileName()));
        return 1;
    }
    return 0;
}
}   // namespace

const char *const ConfigCommand::usage = "list | get KEY | set KEY VALUE";
const char *const ConfigCommand::summary =
    "print every setting (marking the defaults), print one, or check and store one";

int ConfigCommand::run(const QStringList &arguments)
{
    // value(0) gives an empty text for an empty list, so a call without arguments reaches the
    // usage error below. The counts are exact: a value with spaces must be quoted into one
    // argument.
    const QString verb = arguments.value(0);
    if (verb == QLatin1String("list") && arguments.size() == 1)
        return list();
    if (verb == QLatin1String("get") && arguments.size() == 2)
        return get(arguments.at(1));
    if (verb == QLatin1String("set") && arguments.size() == 3)
        return set(arguments.at(1), arguments.at(2));
    CommandOutput::fail(command, QStringLiteral("needs list, get KEY or set KEY VALUE"));
    return 2;
}
