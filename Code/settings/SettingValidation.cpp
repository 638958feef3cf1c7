/*
 * Decides whether a typed text can become the value of a setting. parse() first reads the text by
 * the key's kind; numbers are then held to a range, and strings go to the check named by the key's
 * rule. The rules come from the settings table, expanded once into a hash by key name. Each public
 * check returns an empty string for success and a translated message otherwise, so an empty result
 * must not be taken for a failure.
 */
#include "SettingValidation.h"
#include "SettingsDefaults.h"
#include "base/NivoPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

using SettingValidation::Rule;

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("SettingValidation", text);
}

// Counts the Unicode line and paragraph separators as breaks too, not just LF and CR.
bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar::LineSeparator) ||
           text.contains(QChar::ParagraphSeparator);
}

// The characters a mail header or an SMTP command could be split or widened with.
bool isPlainAddress(const QString &address)
{
    if (address.isEmpty() || address.size() > 254)
        return false;
    // 0x20 and below covers the space and the control characters, CR and LF among them; 0x7f is
    // delete.
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == u'<' || c == u'>' || c == u'"' ||
            c == u',' || c == u';' || c == u'(' || c == u')' || c == u'\\')
            return false;
    return true;
}

// The rules the table attaches to its keys.
Rule oneLine()
{
    // In these makers the word list matters to url, file and choice, and the two numbers to range;
    // the others leave them empty or 0.
    return {Rule::Check::OneLine, {}, 0, 0};
}
Rule email()
{
    return {Rule::Check::Email, {}, 0, 0};
}
Rule telephone()
{
    return {Rule::Check::Telephone, {}, 0, 0};
}
Rule url(const QStringList &schemes)
{
    return {Rule::Check::Url, schemes, 0, 0};
}
Rule folder()
{
    return {Rule::Check::Folder, {}, 0, 0};
}
Rule file(const QStringList &suffixes = {})
{
    return {Rule::Check::File, suffixes, 0, 0};
}
Rule device()
{
    return {Rule::Check::Device, {}, 0, 0};
}
Rule range(double minimum, double maximum)
{
    return {Rule::Check::Range, {}, minimum, maximum};
}
Rule choice(const QStringList &words)
{
    return {Rule::Check::Choice, words, 0, 0};
}

// Built at first use and then kept. The table is included with NIVO_SETTING expanding to nothing,
// so that only its NIVO_RULE lines become entries; their rule expressions call the makers above,
// which must therefore be declared before this point.
const QHash<QString, Rule> &rules()
{
    static const QHash<QString, Rule> table = [] {
        const QList<std::pair<const char *, Rule>> list = {
#define NIVO_SETTING(keyName, keyKind, keyDefault)
#define NIVO_RULE(keyName, keyRule) {#keyName, keyRule},
#include "SettingsTable.h"
#undef NIVO_RULE
#undef NIVO_SETTING
        };
        QHash<QString, Rule> h;
        // A name listed twice keeps its last rule, since insert() replaces.
        for (const auto &[name, rule] : list)
            h.insert(QString::fromLatin1(name), rule);
        return h;
    }();
    return table;
}

// Ignores case and outer spaces, so " Yes " is true. An unknown word returns false and leaves on
// untouched.
bool parseBool(const QString &text, bool *on)
{
    static const QStringList yes = {QStringLiteral("yes"), QStringLiteral("true"),
                                    QStringLiteral("1"), QStringLiteral("on")};
    static const QStringList no = {QStringLiteral("no"), QStringLiteral("false"),
                                   QStringLiteral("0"), QStringLiteral("off")};
    const QString word = text.trimmed().toLower();
    if (yes.contains(word))
        *on = true;
    else if (no.contains(word))
        *on = false;
    else
        return false;
    return true;
}
}   // namespace

namespace SettingValidation {

QString oneLine(const QString &text)
{
    return hasLineBreak(text) ? tr("Type this on one line.") : QString();
}

QString emailAddress(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (hasLineBreak(text) || text.contains(u',') || text.contains(u';') || text.count(u'@') > 1 ||
        text.contains(u' '))
        return tr("Type one e-mail address only, such as name@example.org.");
    // Something must stand on both sides of the @, with a dot somewhere after it: "name@example"
    // and "@example.org" are both refused.
    const qsizetype at = text.indexOf(u'@');
    if (!isPlainAddress(text) || at < 1 || at == text.size() - 1 ||
        !text.mid(at + 1).contains(u'.'))
        return tr("This is not an e-mail address; type one such as name@example.org.");
    return {};
}

QString telephoneNumber(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression allowed(QStringLiteral("^\\+?[0-9 ()\\-]+$"));
    if (!allowed.match(text).hasMatch())
        return tr("A telephone number holds only digits, spaces, dashes, brackets and a "
                  "leading +.");
    // The pattern also lets through texts such as "+" or "()", so the digits are counted: "(5)" is
    // refused and "55" passes.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    if (text.count(digit) < 2)
        return tr("This telephone number is too short.");
    return {};
}

QString url(const QString &text, const QStringList &schemes, bool mayBeEmpty)
{
    const QString list = schemes.join(QStringLiteral(":// or ")) + QStringLiteral("://");
    if (text.isEmpty())
        return mayBeEmpty ? QString() : tr("An address beginning with %1 is needed.").arg(list);
    if (hasLineBreak(text) || text.contains(u' '))
        return tr("An address has no spaces or line breaks.");
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || !schemes.contains(address.scheme()) ||
        !text.startsWith(address.scheme() + QStringLiteral("://")))
        return tr("The address must begin with %1.").arg(list);
    if (address.host().isEmpty())
        return tr("The address needs a server name after %1.").arg(list);
    // A login is looked for only once the address has proved valid, as userInfo() needs a parsed
    // address.
    if (!address.userInfo().isEmpty())
        return tr("Leave the user name and password out of the address; they have fields "
                  "of their own.");
    return {};
}

QString folder(const QString &text)
{
    if (text.isEmpty())
        return tr("Choose a folder.");
    if (hasLineBreak(text))
        return oneLine(text);
    const QString path = NivoPaths::expandTilde(text);
    if (!QDir::isAbsolutePath(path))
        return tr("Give the whole path of the folder, beginning with / or ~/.");
    // An existing path is judged by itself; only a missing one goes on to the search for a parent.
    // Nothing is created here.
    QFileInfo info(path);
    if (info.exists())
        return info.isDir() && info.isWritable()
                   ? QString()
                   : tr("%1 is not a folder this program can write into.").arg(text);
    // The nearest folder that exists must take a new folder.
    QString parent = info.absolutePath();
    // For /data/a/b with only /data present, parent starts as /data/a and moves up to /data. The
    // root ends the loop at the latest.
    while (!QFileInfo::exists(parent) && parent != QDir::rootPath())
        parent = QFileInfo(parent).absolutePath();
    const QFileInfo above(parent);
    if (!above.isDir() || !above.isWritable())
        return tr("The folder cannot be made: %1 cannot be written to.").arg(parent);
    return {};
}

QString existingFile(const QString &text, const QStringList &suffixes)
{
    if (text.isEmpty())
        return {};
    const QFileInfo info(NivoPaths::expandTilde(text));
    if (!info.isFile())
        return tr("There is no file at %1.").arg(text);
    // The file's suffix is lowered before the comparison, so "LOGO.PNG" passes for "png", and the
    // list itself must be in lower case.
    if (!suffixes.isEmpty() && !suffixes.contains(info.suffix().toLower()))
        return tr("Choose a file ending in .%1.").arg(suffixes.join(QStringLiteral(" or .")));
    return {};
}

QString devicePath(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Only the text is tested, so the device need not be present when the setting is made.
    if (!text.startsWith(QLatin1String("/dev/")) || hasLineBreak(text) || text.contains(u' ') ||
        text.contains(QLatin1String("/../")))
        return tr("Give the modem's device, such as /dev/ttyACM0, or leave this empty to use "
                  "the first one found.");
    return {};
}

QString number(const QString &text, double minimum, double maximum, bool whole)
{
    bool ok = false;
    const QString t = text.trimmed();
    // A whole number is read as an integer, so "3.5" fails here instead of being rounded.
    const double value = whole ? double(t.toLongLong(&ok)) : t.toDouble(&ok);
    const QString span = QStringLiteral("%1 to %2").arg(minimum).arg(maximum);
    if (!ok || !std::isfinite(value))
        return whole ? tr("Type a whole number from %1.").arg(span)
                     : tr("Type a number from %1.").arg(span);
    if (value < minimum || value > maximum)
        return tr("%1 is out of range; type a number from %2.").arg(t, span);
    return {};
}

QString oneOf(const QString &text, const QStringList &words)
{
    // The words must be in lower case, because the typed text is lowered before it is looked up.
    if (text.isEmpty() || words.contains(text.trimmed().toLower()))
        return {};
    return tr("Type one of: %1.").arg(words.join(QStringLiteral(", ")));
}

// A key without a rule gets a default Rule, whose check is Any.
Rule ruleOf(AnySettingKey key)
{
    return key.isValid() ? rules().value(key.string()) : Rule();
}

// Runs the whole of parse() and drops the value, so a field is judged exactly as it would be on
// storing.
QString check(AnySettingKey key, const QString &text)
{
    QVariant value;
    QString message;
    return parse(key, text, &value, &message) ? QString() : message;
}

// Writes value only on success. Callers must go by the result, not by message, because a bool that
// is read correctly leaves message as it was. Neither pointer may be null.
bool parse(AnySettingKey key, const QString &text, QVariant *value, QString *message)
{
    if (!key.isValid()) {
        *message = tr("There is no such setting.");
        return false;
    }
    const Rule rule = ruleOf(key);
    const bool whole = key.kind == SettingKind::Index || key.kind == SettingKind::Number;
    switch (key.kind) {
    case SettingKind::Bool: {
        // Whatever word was typed, the value becomes the text YES or NO: "on" gives "YES".
        bool on = false;
        if (!parseBool(text, &on)) {
            *message = tr("Type YES or NO.");
            return false;
        }
        *value = on ? QStringLiteral("YES") : QStringLiteral("NO");
        return true;
    }
    case SettingKind::Index:
    case SettingKind::Number:
    case SettingKind::Float: {
        // Without a range rule the limits are 1e15 either way, where a double still holds every
        // whole number exactly, so the comparison in number() loses nothing.
        const double minimum = rule.check == Rule::Check::Range ? rule.minimum : -1e15;
        const double maximum = rule.check == Rule::Check::Range ? rule.maximum : 1e15;
        *message = number(text, minimum, maximum, whole);
        if (!message->isEmpty())
            return false;
        // number() has already accepted this same trimmed text, so the conversions cannot fail.
        if (whole)
            *value = text.trimmed().toLongLong();
        else
            *value = text.trimmed().toDouble();
        return true;
    }
    // Only strings go on to the rule checks below; the other kinds have returned by then.
    case SettingKind::String:
        break;
    case SettingKind::Dictionary:
        *message = tr("This setting holds a list of entries and cannot be typed.");
        return false;
    }
    switch (rule.check) {
    // A range says nothing about a string, so it counts as no rule.
    case Rule::Check::Any:
    case Rule::Check::Range:
        message->clear();
        break;
    case Rule::Check::OneLine:
        *message = oneLine(text);
        break;
    case Rule::Check::Email:
        *message = emailAddress(text);
        break;
    case Rule::Check::Telephone:
        *message = telephoneNumber(text);
        break;
    case Rule::Check::Url:
        *message = url(text, rule.words);
        // An empty address passes, since mayBeEmpty is left at its default.
        break;
    case Rule::Check::Folder:
        *message = folder(text);
        break;
    case Rule::Check::File:
        *message = existingFile(text, rule.words);
        break;
    case Rule::Check::Device:
        *message = devicePath(text);
        break;
    case Rule::Check::Choice:
        *message = oneOf(text, rule.words);
        break;
    }
    // A choice is stored trimmed and in lower case, the form oneOf() compared; other strings are
    // stored as typed, outer spaces included.
    if (!message->isEmpty())
        return false;
    *value = rule.check == Rule::Check::Choice ? text.trimmed().toLower() : text;
    return true;
}
}   // namespace SettingValidation
