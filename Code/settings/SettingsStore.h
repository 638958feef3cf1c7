#pragma once
#include "SettingKey.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QVariantMap>
#include <atomic>
#include <memory>

// The per-user settings store: registered defaults answer keys never written; readers accept a
// value stored as a string or as a number alike. The program reads and writes through the typed
// keys of SettingsKeys.h; the overloads taking a name serve the command line and tests, and a
// read of a name the table does not know is logged and counted.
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

    bool boolForKey(BoolKey key) const;
    qint64 integerForKey(IndexKey key) const;
    qint64 integerForKey(NumberSettingKey key) const;
    float floatForKey(FloatKey key) const;
    QString stringForKey(StringKey key) const;
    QVariant objectForKey(AnySettingKey key) const;
    QString stringForKey(const SettingEntry &entry) const;
    bool hasEntry(const SettingEntry &entry) const;

    void setBool(bool value, BoolKey key);
    void setInteger(qint64 value, IndexKey key);
    void setInteger(qint64 value, NumberSettingKey key);
    void setFloat(float value, FloatKey key);
    void setString(const QString &value, StringKey key);
    // Any value under any key: the program writes some keys as the strings their readers and
    // older profiles know ("YES", "1").
    void setObject(const QVariant &value, AnySettingKey key);
    void setObject(const QVariant &value, const SettingEntry &entry);
    // A value that answers for the key in this run only and is never written to the file.
    void setTransient(const QVariant &value, AnySettingKey key);

    // By name (the command line, tests).
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    QVariant objectForKey(const QString &key) const;
    void setObject(const QVariant &value, const QString &key);
    void setFloat(float value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setTransient(const QVariant &value, const QString &key);

    // The value stored in the file for the key, or an invalid one (not written, or only a
    // default or a value of this run answers for it).
    QVariant storedValue(AnySettingKey key) const;

    bool synchronize();

    // Every value the store answers now, for work on another thread: while a ThreadView of it
    // lives on a thread, every read there answers from the snapshot alone and never touches the
    // store, which the main thread may be writing.
    using Snapshot = std::shared_ptr<const QHash<QString, QVariant>>;
    Snapshot snapshot() const;
    class ThreadView final
    {
        Q_DISABLE_COPY_MOVE(ThreadView)
    public:
        explicit ThreadView(Snapshot values);
        ~ThreadView();

    private:
        Snapshot held;
        const QHash<QString, QVariant> *previous;
    };

    // Reads of names the table does not know, since the store was made.
    int unknownKeyReads() const { return unknownReads.load(); }

    static bool toBool(const QVariant &value);
    static qint64 toInteger(const QVariant &value);
    static double toDouble(const QVariant &value);

Q_SIGNALS:
    // A write changed what the key reads (the name of the key, or "dictionary/entry").
    void changed(const QString &key);

private:
    QVariant valueOf(const QString &name) const;
    QVariant checkedValue(const QString &name) const;
    void write(const QString &name, const QVariant &value);
    bool sameReading(const QString &name, const QVariant &before, const QVariant &after) const;
    // Logs the lines of the settings file that are neither a key = value, a section nor a
    // comment (QSettings skips them without a word).
    void noteUnreadableLines() const;

    std::unique_ptr<QSettings> store;
    QVariantMap registered;
    QVariantMap transient;
    mutable std::atomic<int> unknownReads = 0;
    bool unreadableLinesNoted = false;
};
