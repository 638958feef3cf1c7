/*
 * Packs a data folder into one archive with a manifest of sizes and hashes, and checks and
 * restores such archives. backup() writes the files first and the manifest last. verify() and
 * unpack() share readBackup(), which compares what it read with that manifest. restore() joins
 * unpack(), which fills a staging folder, and putInPlace(), which moves the files from there, so
 * the data folder is not touched before the check has passed.
 */
#include "DataBackup.h"
#include "BackupArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// The folder appears in entry names but not in the manifest: the file a/b is stored as
// NivoData/a/b and listed as a/b.
const QString folderPrefix = QStringLiteral("NivoData/");
// parseManifest() compares this text, so changing it would make existing backups unreadable.
const QString formatName = QStringLiteral("Nivostat data backup");

// The hash is kept as lower-case hex text, the form the manifest stores, so the two can be
// compared directly.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Hidden files are included and symbolic links left out. Empty folders do not appear, so a restore
// does not recreate them. Sorting makes the order independent of the file system.
QStringList filesBelow(const QString &dataDir)
{
    QStringList names;
    const QDir root(dataDir);
    QDirIterator it(dataDir, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(root.relativeFilePath(it.next()));
    names.sort();
    return names;
}

QByteArray manifestBytes(const DataBackup::Manifest &manifest)
{
    QJsonArray files;
    for (const DataBackup::FileRecord &file : manifest.files)
        files.append(QJsonObject{{QStringLiteral("name"), file.name},
                                 {QStringLiteral("size"), file.size},
                                 {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)},
                                 {QStringLiteral("modified"), file.modified}});
    return QJsonDocument(QJsonObject{{QStringLiteral("format"), formatName},
                                     {QStringLiteral("version"), 1},
                                     {QStringLiteral("created"),
                                      manifest.created.toUTC().toString(Qt::ISODate)},
                                     {QStringLiteral("files"), files}})
        .toJson();
}

// Accepts version 1 alone. A field missing from a file record becomes an empty text or 0; for the
// name, size and hash readBackup() then finds the mismatch.
bool parseManifest(const QByteArray &bytes, DataBackup::Manifest *manifest)
{
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(bytes, &error).object();
    if (error.error != QJsonParseError::NoError ||
        root.value(QStringLiteral("format")).toString() != formatName ||
        root.value(QStringLiteral("version")).toInt() != 1)
        return false;
    manifest->created =
        QDateTime::fromString(root.value(QStringLiteral("created")).toString(), Qt::ISODate);
    manifest->files.clear();
    for (const QJsonValue &value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        // JSON numbers are read as doubles, which are exact for whole numbers up to 2^53.
        manifest->files.append({file.value(QStringLiteral("name")).toString(),
                                qint64(file.value(QStringLiteral("size")).toDouble()),
                                file.value(QStringLiteral("sha256")).toString().toLatin1(),
                                qint64(file.value(QStringLiteral("modified")).toDouble())});
    }
    return true;
}

QString readerReason(BackupArchiveReader::Status status, const QString &detail)
{
    switch (status) {
    case BackupArchiveReader::Status::NotArchive:
        return QStringLiteral("This is not a Nivostat backup: %1.").arg(detail);
    case BackupArchiveReader::Status::Truncated:
        return QStringLiteral("The backup is incomplete: %1.").arg(detail);
    case BackupArchiveReader::Status::Unsafe:
        return QStringLiteral("This is not a Nivostat backup: %1.").arg(detail);
    default:
        return QStringLiteral("The backup is damaged: %1.").arg(detail);
    }
}

// Reads every entry; each file below the data folder goes to take (which may keep it). True when
// the archive ended in order and every file matched the manifest.
bool readBackup(const QString &path, DataBackup::Manifest *manifest, QString *reason,
                const DataBackup::Progress &progress,
                const std::function<bool(const QString &, const QByteArray &, qint64)> &take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason =
            QStringLiteral("The backup %1 cannot be opened: %2.").arg(path, file.errorString());
        return false;
    }
    const qint64 total = file.size();
    BackupArchiveReader reader(&file);
    QHash<QString, QByteArray> hashes;
    QHash<QString, qint64> sizes;
    bool haveManifest = false;
    for (;;) {
        BackupArchiveReader::Entry entry;
        const BackupArchiveReader::Status status = reader.next(&entry);
        if (status == BackupArchiveReader::Status::End)
            break;
        if (status != BackupArchiveReader::Status::Entry) {
            *reason = readerReason(status, reader.errorString());
            return false;
        }
        // Progress is counted in compressed bytes, as the unpacked size is not known until the
        // end.
        if (progress)
            progress(reader.position(), total);
        // The manifest has to be the last entry; a second manifest is refused here too.
        if (haveManifest) {
            *reason = QStringLiteral("The backup is damaged: entries follow its manifest.");
            return false;
        }
        if (entry.name == QLatin1String(DataBackup::manifestName)) {
            if (!parseManifest(entry.bytes, manifest)) {
                *reason = QStringLiteral("This is not a Nivostat backup: its manifest is not one.");
                return false;
            }
            haveManifest = true;
            continue;
        }
        if (!entry.name.startsWith(folderPrefix) || hashes.contains(entry.name)) {
            *reason = QStringLiteral("This is not a Nivostat backup: it holds %1.").arg(entry.name);
            return false;
        }
        const QString name = entry.name.mid(folderPrefix.size());
        // From here on the name is the one the manifest uses.
        hashes.insert(name, sha256(entry.bytes));
        sizes.insert(name, entry.bytes.size());
        // The file is handed over before the manifest has been seen, so whatever take does with it
        // must remain provisional until this function returns true.
        if (take && !take(name, entry.bytes, entry.modified)) {
            *reason = QStringLiteral("The file %1 of the backup could not be unpacked.").arg(name);
            return false;
        }
    }
    if (!haveManifest) {
        *reason = QStringLiteral("This is not a Nivostat backup: it has no manifest.");
        return false;
    }
    // The loop below starts from the manifest and would not notice a file it does not name. Three
    // names against four files fail here.
    if (manifest->files.size() != hashes.size()) {
        *reason =
            QStringLiteral("The backup is incomplete: its manifest names %1 files, it holds %2.")
                .arg(manifest->files.size())
                .arg(hashes.size());
        return false;
    }
    for (const DataBackup::FileRecord &record : manifest->files) {
        if (!hashes.contains(record.name)) {
            *reason = QStringLiteral("The backup is incomplete: %1 is missing.").arg(record.name);
            return false;
        }
        if (hashes.value(record.name) != record.sha256 || sizes.value(record.name) != record.size) {
            *reason = QStringLiteral("The backup is damaged: %1 is not what was backed up.")
                          .arg(record.name);
            return false;
        }
    }
    return true;
}
}   // namespace

bool DataBackup::backup(const QString &dataDir, const QString &path, QString *reason,
                        const Progress &progress)
{
    if (!QFileInfo(dataDir).isDir()) {
        *reason = QStringLiteral("There is no data folder at %1 to back up.").arg(dataDir);
        return false;
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    // The closing slash matters: with the folder /home/data, a target /home/data2/x would
    // otherwise look as if it were inside.
    const QString root = QDir(dataDir).absolutePath() + u'/';
    if (target.startsWith(root)) {
        *reason = QStringLiteral("A backup cannot go inside the data folder it backs up.");
        return false;
    }
    const QStringList names = filesBelow(dataDir);
    // Needed just for the progress. done counts the bytes really read, so a file that grows
    // meanwhile can take it past total.
    qint64 total = 0;
    for (const QString &name : names)
        total += QFileInfo(QDir(dataDir).filePath(name)).size();

    // QSaveFile writes to a temporary file and replaces the target in commit(). Each early return
    // before that leaves an earlier backup of the same name as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *reason =
            QStringLiteral("The backup %1 cannot be written: %2.").arg(target, out.errorString());
        return false;
    }
    BackupArchiveWriter writer(&out);
    Manifest manifest;
    manifest.created = QDateTime::currentDateTimeUtc();
    qint64 done = 0;
    for (const QString &name : names) {
        QFile file(QDir(dataDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *reason = QStringLiteral("%1 cannot be read: %2.").arg(name, file.errorString());
            return false;
        }
        const QByteArray bytes = file.readAll();
        const qint64 modified = QFileInfo(file).lastModified().toSecsSinceEpoch();
        if (!writer.addFile(folderPrefix + name, modified, bytes)) {
            *reason = QStringLiteral("The backup %1 cannot be written: %2.")
                          .arg(target, writer.errorString());
            return false;
        }
        // Size and hash come from the same bytes that went into the archive, so a file changed on
        // disk during the backup cannot make the two disagree.
        manifest.files.append({name, bytes.size(), sha256(bytes), modified});
        done += bytes.size();
        if (progress)
            progress(done, total);
    }
    // The manifest can be written only now that all hashes are known. finish() has to come before
    // commit(), as it writes the end blocks and the gzip trailer.
    if (!writer.addFile(QLatin1String(manifestName), manifest.created.toSecsSinceEpoch(),
                        manifestBytes(manifest)) ||
        !writer.finish()) {
        *reason = QStringLiteral("The backup %1 cannot be written: %2.")
                      .arg(target, writer.errorString());
        return false;
    }
    if (!out.commit()) {
        *reason =
            QStringLiteral("The backup %1 cannot be written: %2.").arg(target, out.errorString());
        return false;
    }
    return true;
}

bool DataBackup::verify(const QString &path, Manifest *manifest, QString *reason,
                        const Progress &progress)
{
    // Without a take function the contents are hashed and dropped, and nothing is written to disk.
    return readBackup(path, manifest, reason, progress, {});
}

// Compares the manifest with the folder by reading and hashing the present files; it changes
// nothing. Each record falls into exactly one of added, unchanged and replaced. Files on disk that
// the manifest does not name are not counted, and putInPlace() leaves them where they are.
DataBackup::Plan DataBackup::plan(const Manifest &manifest, const QString &dataDir)
{
    Plan result;
    for (const FileRecord &record : manifest.files) {
        QFile file(QDir(dataDir).filePath(record.name));
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            ++result.added;
            continue;
        }
        if (sha256(file.readAll()) == record.sha256) {
            ++result.unchanged;
            continue;
        }
        ++result.replaced;
        // These files are counted as replaced as well. Times are compared in whole seconds, so a
        // file changed within the recorded second is not listed: 1000 on disk against 900 is, 900
        // against 900 is not.
        if (QFileInfo(file).lastModified().toSecsSinceEpoch() > record.modified)
            result.newerOnDisk.append(record.name);
    }
    return result;
}

// Defined here, where QTemporaryDir is a complete type, as deleting the staging folder object
// requires.
DataBackup::Unpacked::Unpacked() = default;
DataBackup::Unpacked::~Unpacked() = default;

std::unique_ptr<DataBackup::Unpacked> DataBackup::unpack(const QString &path,
                                                         const QString &dataDir, QString *reason,
                                                         const Progress &progress)
{
    // Unpacked beside the data folder (the same file system), so each file is moved into place
    // by a rename once the whole backup has proved sound.
    const QString parent = QFileInfo(QDir(dataDir).absolutePath()).absolutePath();
    QDir().mkpath(parent);
    auto unpacked = std::make_unique<Unpacked>();
    // The X's are replaced by random characters. QTemporaryDir deletes its folder when destroyed,
    // so the failing returns below leave no staging files behind.
    unpacked->staging = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/restore-XXXXXX"));
    if (!unpacked->staging->isValid()) {
        *reason = QStringLiteral("No room to unpack the backup beside %1.").arg(dataDir);
        return nullptr;
    }
    QTemporaryDir &staging = *unpacked->staging;
    QHash<QString, qint64> &modifiedOf = unpacked->modified;
    const auto take = [&](const QString &name, const QByteArray &bytes, qint64 modified) {
        const QString file = staging.filePath(name);
        // Entries are files alone, so the folders they lie in have to be made here.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        // The time is taken from the archive entry, not from the manifest, and is applied in
        // putInPlace().
        modifiedOf.insert(name, modified);
        return true;
    };
    if (!readBackup(path, &unpacked->manifest, reason, progress, take))
        return nullptr;
    return unpacked;
}

// Moves the files out of the staging folder, so an Unpacked can be put in place once. It stops at
// the first failure; files moved until then stay, and the reason tells how many there were.
bool DataBackup::putInPlace(Unpacked &unpacked, const QString &dataDir, QString *reason)
{
    int moved = 0;
    for (const FileRecord &record : unpacked.manifest.files) {
        const QString target = QDir(dataDir).filePath(record.name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // std::rename replaces an existing file on POSIX systems, whereas QFile::rename would
        // refuse.
        if (std::rename(QFile::encodeName(unpacked.staging->filePath(record.name)).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            *reason = QStringLiteral("%1 of %2 files were restored; %3 could not be put in place.")
                          .arg(moved)
                          .arg(unpacked.manifest.files.size())
                          .arg(record.name);
            return false;
        }
        QFile restored(target);
        // Setting the time needs an open file, and ReadWrite opens it without emptying it, which
        // WriteOnly would do. If it cannot be opened the restore goes on, as the contents are
        // already in place.
        if (restored.open(QIODevice::ReadWrite))
            restored.setFileTime(
                QDateTime::fromSecsSinceEpoch(unpacked.modified.value(record.name)),
                QFileDevice::FileModificationTime);
        ++moved;
    }
    return true;
}

bool DataBackup::restore(const QString &path, const QString &dataDir, QString *reason,
                         const Progress &progress)
{
    const std::unique_ptr<Unpacked> unpacked = unpack(path, dataDir, reason, progress);
    // Without an unpacked backup the second step is skipped and reason holds what unpack()
    // reported. The staging folder goes away when unpacked is destroyed on return.
    return unpacked && putInPlace(*unpacked, dataDir, reason);
}
