/*
 * Looks up the program's texts by key in a table loaded from a JSON object, through one shared
 * instance that L() and text() use.
 */
#include "Localization.h"
#include "SharedServices.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

Localization *Localization::sharedInstance()
{
    return SharedInstance<Localization>::get();
}

QString Localization::text(const QString &key)
{
    return sharedInstance()->localizedString(key);
}

bool Localization::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    const QJsonObject object = document.object();
    // Cleared only once the file has been read and parsed, so a failed load keeps the earlier
    // texts.
    texts.clear();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString())
            texts.insert(it.key(), it.value().toString());
    }
    return true;
}

QString Localization::localizedString(const QString &key) const
{
    // A key without a text is returned itself, so the source wording appears.
    return texts.value(key, key);
}

QString L(const char *key)
{
    return Localization::text(QString::fromUtf8(key));
}
