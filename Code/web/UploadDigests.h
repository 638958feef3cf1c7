#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// What each address on the server last received, as a digest of the file, so that a file
// that has not changed since its last successful upload is not sent again. Kept in a small
// file in the cache folder; losing it only means sending everything once more.
class UploadDigests final
{
public:
    explicit UploadDigests(QString filePath);

    static QString defaultPath();   // $XDG_CACHE_HOME/Nivostat/UploadedFiles.json

    bool unchanged(const QString &address, const QByteArray &data) const;
    void remember(const QString &address, const QByteArray &data);
    void forget(const QString &address);

private:
    void load();
    void save() const;
    static QByteArray digest(const QByteArray &data);

    QString path;
    QHash<QString, QByteArray> digests;
};
