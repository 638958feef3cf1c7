#include "SettingsStore.h"
#include "SettingsDefaults.h"
#include "base/LogManager.h"
#include "base/SharedServices.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <cmath>
#include <utility>

namespace {
// The number at the start of a text ("5.0" -> 5.0, " 12abc" -> 12); false when there is none.
bool leadingNumber(const QString &text, double *number)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    const qsizetype digitsStart = end;
    while (end < t.size() && t[end].isDigit())
        ++end;
    if (end < t.size() && t[end] == u'.') {
        ++end;
        while (end < t.size() && t[end].isDigit())
            ++end;
    }
    // Nothing usable was read: "", "-" and "abc" stop at digitsStart, and a lone "." one past it.
    // ".5" ends two past it and goes on.
    if (end == digitsStart || (end == digitsStart + 1 && t[digitsStart] == u'.'))
        return false;
    // The exponent counts only when a digit follows it, so "5e3" gives 5000 while "5em" falls back
    // to 5.
    if (end < t.size() && (t[end] == u'e' || t[end] == u'E')) {
        qsizetype exp = end + 1;
        if (exp < t.size() && (t[exp] == u'-' || t[exp] == u'+'))
            ++exp;
        if (exp < t.size() && t[exp].isDigit()) {
            while (exp < t.size() && t[exp].isDigit())
                ++exp;
            end = exp;
        }
    }
    bool ok = false;
    *number = t.left(end).toDouble(&ok);
    return ok;
}

// The snapshot the reads of this thread answer from; none on the main thread.
thread_local const QHash<QString, QVariant> *threadValues = nullptr;
}   // namespace

namespace {
// What the first store of each settings file found in it, logged at the first
// registerStandardDefaults of a store of that file: a store is made before the log can be, and
// QSettings drops such lines at its next write, so a later store would find them no more.
QMutex findingsLock;
// Keyed by the file name QSettings reports, so all stores of one file share an entry. A name stays
// in scanned for the life of the process; its text leaves unlogged when it is logged.
struct Findings
{
    QSet<QString> scanned;
    QHash<QString, QString> unlogged;
};
// The reference leads to shared state: hold findingsLock for as long as it is used.
Findings &findings()
{
    static Findings byFile;
    return byFile;
}

// Gives an empty text both when all lines can be read and when the file cannot be opened, as
// before its first write.
QString unreadableLinesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    int number = 0;
    int unreadable = 0;
    while (!file.atEnd()) {
        ++number;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') ||
            (line.startsWith('[') && line.endsWith(']')))
            continue;
        const qsizetype equals = line.indexOf('=');
        // A line needs a name before the sign: "a=" passes, "=5" counts as unreadable.
        if (equals > 0 && !line.left(equals).trimmed().isEmpty())
            continue;
        // All bad lines are counted but only the first five are listed: seven of them give "7
        // line(s)", five numbers and ", ...".
        if (++unreadable <= 5)
            lines << QString::number(number);
    }
    if (unreadable == 0)
        return {};
    return QStringLiteral("The settings file %1 has %2 line(s) that cannot be read (line %3%4); "
                          "they are ignored.")
        .arg(path)
        .arg(unreadable)
        .arg(lines.join(QStringLiteral(", ")))
        .arg(unreadable > 5 ? QStringLiteral(", ...") : QString());
}
}   // namespace

SettingsStore *SettingsStore::sharedInstance()
{
    return SharedInstance<SettingsStore>::get([] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return std::make_unique<SettingsStore>(dir + QStringLiteral("/Nivostat/Nivostat.conf"));
    });
}

void SettingsStore::resetSharedInstance()
{
    SharedInstance<SettingsStore>::reset();
}

SettingsStore::SettingsStore(const QString &iniPath, QObject *parent)
    : QObject(parent), store(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    // QSettings makes the folder when it first writes: a store only read makes nothing.
    QMutexLocker locker(&findingsLock);
    // The lock covers both the test and the scan, so two stores of one file made at the same time
    // cannot both record a finding.
    if (!findings().scanned.contains(store->fileName())) {
        findings().scanned.insert(store->fileName());
        if (QString finding = unreadableLinesOf(iniPath); !finding.isEmpty())
            findings().unlogged.insert(store->fileName(), std::move(finding));
    }
}

SettingsStore::~SettingsStore()
{
    store->sync();
}

QString SettingsStore::fileName() const
{
    return store->fileName();
}

void SettingsStore::registerDefaults(const QVariantMap &defaults)
{
    // A later default for the same key replaces the earlier one and other keys stay. No changed
    // signal is sent, even if a reading moves with it.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        registered.insert(it.key(), it.value());
}

void SettingsStore::registerStandardDefaults()
{
    registerDefaults(SettingsDefaults::registeredDefaults());
    // Calling this again refreshes the defaults but does not look for findings a second time.
    if (!unreadableLinesNoted) {
        unreadableLinesNoted = true;
        noteUnreadableLines();
    }
}

void SettingsStore::noteUnreadableLines() const
{
    QString finding;
    {
        // take removes the text, so of several stores of one file only the first to get here logs
        // it. The inner block releases findingsLock before the logging starts.
        QMutexLocker locker(&findingsLock);
        finding = findings().unlogged.take(store->fileName());
    }
    if (!finding.isEmpty())
        logWarning(finding);
}

SettingsStore::Snapshot SettingsStore::snapshot() const
{
    // The order of the three loops is the precedence, since each insert overwrites the one before:
    // a default of 1, a stored 2 and a run-only 3 leave 3. It must stay the reverse of the order
    // in which valueOf looks. No lock is taken, so call this on the thread that writes the store.
    auto values = std::make_shared<QHash<QString, QVariant>>();
    const QStringList stored = store->allKeys();
    values->reserve(registered.size() + stored.size() + transient.size());
    for (auto it = registered.cbegin(); it != registered.cend(); ++it)
        values->insert(it.key(), it.value());
    for (const QString &name : stored)
        values->insert(name, store->value(name));
    for (auto it = transient.cbegin(); it != transient.cend(); ++it)
        values->insert(it.key(), it.value());
    return values;
}

// previous keeps the outer view's pointer, which lets views nest. threadValues is a bare pointer,
// and held is what keeps the hash behind it alive.
SettingsStore::ThreadView::ThreadView(Snapshot values)
    : held(std::move(values)), previous(threadValues)
{
    threadValues = held.get();
}

SettingsStore::ThreadView::~ThreadView()
{
    // Views must end on the thread that made them and in reverse order, or an outer view's pointer
    // would be put back at the wrong time.
    threadValues = previous;
}

QVariant SettingsStore::valueOf(const QString &name) const
{
    // A name absent from the snapshot reads as invalid here, with no fallback to the layers below.
    // The pointer belongs to the thread, so it answers for any SettingsStore read there.
    if (threadValues)
        return threadValues->value(name);
    const auto overridden = transient.constFind(name);
    // Presence decides, not validity: an invalid value set for this run still hides the stored
    // value and the default.
    if (overridden != transient.constEnd())
        return *overridden;
    const QVariant stored = store->value(name);
    if (stored.isValid())
        return stored;
    return registered.value(name);
}

QVariant SettingsStore::checkedValue(const QString &name) const
{
    // An unknown name is still read and answered. Each such read raises the counter, but a name is
    // logged once per process, whichever store reads it.
    if (!SettingsDefaults::isKnown(name)) {
        ++unknownReads;
        static QMutex mutex;
        static QSet<QString> logged;
        const QMutexLocker locker(&mutex);
        if (!logged.contains(name)) {
            logged.insert(name);
            NSLog(QStringLiteral("SettingsStore: read of the unknown setting '%1'").arg(name));
        }
    }
    return valueOf(name);
}

QVariant SettingsStore::objectForKey(AnySettingKey key) const
{
    // An invalid key takes the named path with an empty name, so it meets the same check as a
    // named read. Valid typed keys skip the table lookup.
    if (!key.isValid())
        return checkedValue(QString());
    return valueOf(key.string());
}

QVariant SettingsStore::objectForKey(const QString &key) const
{
    return checkedValue(key);
}

bool SettingsStore::toBool(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        double number = 0;
        return leadingNumber(text, &number) && number != 0.0;
    }
    default:
        return toDouble(value) != 0.0;
    }
}

double SettingsStore::toDouble(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString();
        // Lets a switch stored as text be read as a number: "YES" gives 1, and "NO" gives 0
        // because it has no leading number.
        if (text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0)
            return 1.0;
        double number = 0;
        return leadingNumber(text, &number) ? number : 0.0;
    }
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok && std::isfinite(number) ? number : 0.0;
    }
    }
}

qint64 SettingsStore::toInteger(const QVariant &value)
{
    // Going through double drops the fraction toward zero ("5.9" gives 5, "-5.9" gives -5) and
    // keeps whole numbers exact only up to 2^53.
    const double number = toDouble(value);
    // The bound lies just under the qint64 limit of about 9.22e18, so the cast below stays in
    // range; anything larger reads as 0.
    if (!std::isfinite(number) || std::fabs(number) > 9.2e18)
        return 0;
    return qint64(number);
}

bool SettingsStore::boolForKey(BoolKey key) const
{
    return toBool(objectForKey(key));
}

qint64 SettingsStore::integerForKey(IndexKey key) const
{
    return toInteger(objectForKey(key));
}

qint64 SettingsStore::integerForKey(NumberSettingKey key) const
{
    return toInteger(objectForKey(key));
}

float SettingsStore::floatForKey(FloatKey key) const
{
    return float(toDouble(objectForKey(key)));
}

QString SettingsStore::stringForKey(StringKey key) const
{
    const QVariant value = objectForKey(key);
    return value.isValid() ? value.toString() : QString();
}

QString SettingsStore::stringForKey(const SettingEntry &entry) const
{
    const QVariant value = entry.dictionary.isValid() ? valueOf(entry.string()) : QVariant();
    return value.isValid() ? value.toString() : QString();
}

bool SettingsStore::hasEntry(const SettingEntry &entry) const
{
    // A default or a run-only value counts as well as a stored one, and so does an empty string.
    return entry.dictionary.isValid() && valueOf(entry.string()).isValid();
}

bool SettingsStore::boolForKey(const QString &key) const
{
    return toBool(objectForKey(key));
}

qint64 SettingsStore::integerForKey(const QString &key) const
{
    return toInteger(objectForKey(key));
}

float SettingsStore::floatForKey(const QString &key) const
{
    return float(toDouble(objectForKey(key)));
}

QString SettingsStore::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (!value.isValid())
        return {};
    return value.toString();
}

QVariant SettingsStore::storedValue(AnySettingKey key) const
{
    // Asks the file layer directly, even under a ThreadView, so it belongs on the store's own
    // thread.
    return key.isValid() ? store->value(key.string()) : QVariant();
}

bool SettingsStore::sameReading(const QString &name, const QVariant &before,
                                const QVariant &after) const
{
    // Gaining or losing a value counts as a change even if the converted readings agree: a first
    // "NO" for a switch without a default reports one, though both read false.
    if (before.isValid() != after.isValid())
        return false;
    SettingsDefaults::Kind kind;
    if (!SettingsDefaults::kindOf(name, &kind))
        return before == after;
    // Values are compared as the key's readers see them: replacing "YES" by "1" under a Bool key
    // is no change.
    switch (kind) {
    case SettingKind::Bool:
        return toBool(before) == toBool(after);
    case SettingKind::Index:
    case SettingKind::Number:
        return toInteger(before) == toInteger(after);
    case SettingKind::Float:
        return toDouble(before) == toDouble(after);
    case SettingKind::String:
        return before.toString() == after.toString();
    case SettingKind::Dictionary:
        return before == after;
    }
    return before == after;
}

void SettingsStore::write(const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return;
    // Has to be read before the run-only value is dropped. With 5 set for this run over a stored
    // 3, writing 5 updates the file but emits nothing, as the key read 5 all along. Under a
    // ThreadView both readings would come from the snapshot and no change would be seen.
    const QVariant before = valueOf(name);
    transient.remove(name);
    store->setValue(name, value);
    if (!sameReading(name, before, valueOf(name)))
        Q_EMIT changed(name);
}

void SettingsStore::setBool(bool value, BoolKey key)
{
    write(key.string(), value ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void SettingsStore::setInteger(qint64 value, IndexKey key)
{
    write(key.string(), value);
}

void SettingsStore::setInteger(qint64 value, NumberSettingKey key)
{
    write(key.string(), value);
}

void SettingsStore::setFloat(float value, FloatKey key)
{
    // Widened for storage; floatForKey narrows it back to a float.
    write(key.string(), double(value));
}

void SettingsStore::setString(const QString &value, StringKey key)
{
    write(key.string(), value);
}

void SettingsStore::setObject(const QVariant &value, AnySettingKey key)
{
    write(key.string(), value);
}

void SettingsStore::setObject(const QVariant &value, const SettingEntry &entry)
{
    if (entry.dictionary.isValid() && !entry.entry.isEmpty())
        write(entry.string(), value);
}

void SettingsStore::setTransient(const QVariant &value, AnySettingKey key)
{
    setTransient(value, key.string());
}

void SettingsStore::setObject(const QVariant &value, const QString &key)
{
    write(key, value);
}

void SettingsStore::setTransient(const QVariant &value, const QString &key)
{
    if (key.isEmpty())
        return;
    // The file is left alone, and the value answers until write removes it or the store ends.
    // changed goes out after the insert, so a slot reading the key already gets the new value.
    const QVariant before = valueOf(key);
    transient.insert(key, value);
    if (!sameReading(key, before, value))
        Q_EMIT changed(key);
}

void SettingsStore::setFloat(float value, const QString &key)
{
    write(key, double(value));
}

void SettingsStore::setBool(bool value, const QString &key)
{
    write(key, value ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void SettingsStore::setInteger(qint64 value, const QString &key)
{
    write(key, value);
}

bool SettingsStore::synchronize()
{
    // sync also takes in changes other programs made to the file; changed is not emitted for
    // those.
    store->sync();
    return store->status() == QSettings::NoError;
}
