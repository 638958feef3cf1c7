#pragma once
#include <QObject>
#include <QSettings>
#include <QVariantMap>
#include <memory>

// The per-user settings store: registered defaults answer keys never written; readers accept a
// value stored as a string or as a number alike.
class SettingsStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStore)
public:
    // The store at $XDG_CONFIG_HOME/Nivostat/Nivostat.conf.
    static SettingsStore *sharedInstance();
    static void resetSharedInstance();
    // A store backed by a given INI file (tests).
    explicit SettingsStore(const QString &iniPath, QObject *parent = nullptr);
    ~SettingsStore() override;

    QString fileName() const;

    void registerDefaults(const QVariantMap &defaults);
    // Registers the program's table of defaults.
    void registerStandardDefaults();

    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QVariant objectForKey(const QString &key) const;

    void setObject(const QVariant &value, const QString &key);
    void setFloat(float value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    bool synchronize();
    // A value that answers for the key in this run only and is never written to the file.
    void setTransient(const QVariant &value, const QString &key);

    static bool toBool(const QVariant &value);
    static qint64 toInteger(const QVariant &value);
    static double toDouble(const QVariant &value);

private:
    std::unique_ptr<QSettings> store;
    QVariantMap registered;
    QVariantMap transient;
};
