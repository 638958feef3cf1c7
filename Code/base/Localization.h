#pragma once
#include <QHash>
#include <QString>

// The application's table of user-visible texts, looked up by key; a key without an entry
// shows the key itself.
class Localization final
{
    Q_DISABLE_COPY_MOVE(Localization)
public:
    Localization() = default;

    static Localization *sharedInstance();
    // Text of a key of the shared table.
    static QString text(const QString &key);

    // Reads a JSON object of key/text pairs; false (and the table unchanged) when unreadable.
    bool load(const QString &path, QString *error = nullptr);
    QString localizedString(const QString &key) const;
    bool contains(const QString &key) const { return texts.contains(key); }
    void clear() { texts.clear(); }

private:
    QHash<QString, QString> texts;
};

// The text of a key of the shared table.
QString L(const char *key);
