/*
 * Holds a hex SHA-256 digest for each address in a hash that mirrors a JSON file. The constructor
 * fills the hash from disk, unchanged() only compares against it, and remember() and forget()
 * alter it and then rewrite the whole file.
 */
#include "UploadDigests.h"
#include "base/NivoPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

UploadDigests::UploadDigests(QString filePath) : path(std::move(filePath))
{
    load();
}

QString UploadDigests::defaultPath()
{
    return NivoPaths::cacheHome() + QStringLiteral("/UploadedFiles.json");
}

QByteArray UploadDigests::digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

bool UploadDigests::unchanged(const QString &address, const QByteArray &data) const
{
    const auto it = digests.constFind(address);
    return it != digests.constEnd() && *it == digest(data);
}

void UploadDigests::remember(const QString &address, const QByteArray &data)
{
    digests.insert(address, digest(data));
    save();
}

void UploadDigests::forget(const QString &address)
{
    if (digests.remove(address))
        save();
}

void UploadDigests::load()
{
    QFile file(path);
    // A file that can't be opened, or whose JSON doesn't parse, leaves the hash empty, so
    // everything counts as changed.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // A value that isn't a string is read as an empty digest, which matches no data.
    for (auto it = object.begin(); it != object.end(); ++it)
        digests.insert(it.key(), it.value().toString().toLatin1());
}

void UploadDigests::save() const
{
    QJsonObject object;
    for (auto it = digests.cbegin(); it != digests.cend(); ++it)
        object.insert(it.key(), QString::fromLatin1(it.value()));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the old file only on commit, so an interrupted write leaves the earlier
    // digests readable.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        file.commit();
    }
}
