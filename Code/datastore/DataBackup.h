#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTemporaryDir;

// A backup of the whole data folder (month files, journals, rules) as one .tar.gz file that
// standard tools read (tar -xzf), with a manifest of every file's size and SHA-256 as its last
// entry. A restore checks the whole backup before it changes anything.
namespace DataBackup {
// The manifest's entry, beside the data folder "NivoData/" in the archive.
inline constexpr const char *manifestName = "nivostat-backup.json";

struct FileRecord
{
    QString name;   // below the data folder: "Location1/2024/3_Nivo_Data.xml"
    qint64 size = 0;
    QByteArray sha256;     // hex
    qint64 modified = 0;   // seconds since 1970
};

struct Manifest
{
    QDateTime created;
    QList<FileRecord> files;
};

// What a restore of a backup would do to the data folder.
struct Plan
{
    int added = 0;      // files not on disk now
    int replaced = 0;   // files on disk with other contents
    int unchanged = 0;
    QStringList newerOnDisk;   // replaced files changed on disk after the backup was made
};

// done and total in bytes; total may be 0 when not known yet.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Writes the data folder dataDir to path, whole and atomically (an existing file at path is
// replaced only by a complete backup). False with the reason for the person.
bool backup(const QString &dataDir, const QString &path, QString *reason,
            const Progress &progress = {});
// Reads the whole backup and checks every file against its manifest.
bool verify(const QString &path, Manifest *manifest, QString *reason,
            const Progress &progress = {});
Plan plan(const Manifest &manifest, const QString &dataDir);
// A backup unpacked beside the data folder and checked whole, waiting to be put in place.
struct Unpacked
{
    Unpacked();
    ~Unpacked();
    Q_DISABLE_COPY_MOVE(Unpacked)

    Manifest manifest;
    std::unique_ptr<QTemporaryDir> staging;
    QHash<QString, qint64> modified;
};
// The first half of a restore, for a worker thread: nothing in dataDir changes.
std::unique_ptr<Unpacked> unpack(const QString &path, const QString &dataDir, QString *reason,
                                 const Progress &progress = {});
// The second half: each file moved into place by a rename (quick, for the main thread).
bool putInPlace(Unpacked &unpacked, const QString &dataDir, QString *reason);
// Checks the backup again, then puts its files into dataDir, each replacing the file of its
// name. Files of the data folder that the backup does not hold are kept. Nothing in dataDir
// changes when the backup is not ours, damaged or truncated.
bool restore(const QString &path, const QString &dataDir, QString *reason,
             const Progress &progress = {});
}   // namespace DataBackup
