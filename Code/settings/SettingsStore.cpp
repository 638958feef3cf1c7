#include "SettingsStore.h"
#include "SettingsDefaults.h"
#include "base/SharedServices.h"

#include <QDir>
#include <QStandardPaths>
#include <cmath>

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
    if (end == digitsStart || (end == digitsStart + 1 && t[digitsStart] == u'.'))
        return false;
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
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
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
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        registered.insert(it.key(), it.value());
}

void SettingsStore::registerStandardDefaults()
{
    registerDefaults(SettingsDefaults::registeredDefaults());
}

QVariant SettingsStore::objectForKey(const QString &key) const
{
    const auto overridden = transient.constFind(key);
    if (overridden != transient.constEnd())
        return *overridden;
    const QVariant stored = store->value(key);
    if (stored.isValid())
        return stored;
    return registered.value(key);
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
    const double number = toDouble(value);
    if (!std::isfinite(number) || std::fabs(number) > 9.2e18)
        return 0;
    return qint64(number);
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

void SettingsStore::setObject(const QVariant &value, const QString &key)
{
    transient.remove(key);
    store->setValue(key, value);
}

void SettingsStore::setTransient(const QVariant &value, const QString &key)
{
    transient.insert(key, value);
}

void SettingsStore::setFloat(float value, const QString &key)
{
    store->setValue(key, double(value));
}

void SettingsStore::setBool(bool value, const QString &key)
{
    store->setValue(key, value ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void SettingsStore::setInteger(qint64 value, const QString &key)
{
    store->setValue(key, value);
}

bool SettingsStore::synchronize()
{
    store->sync();
    return store->status() == QSettings::NoError;
}
