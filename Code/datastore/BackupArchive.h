#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <zlib.h>

class QIODevice;

// A gzip-compressed tar archive (POSIX ustar) of regular files, as `tar -xzf` reads it: written
// by BackupArchiveWriter, read back entry by entry by BackupArchiveReader, which tells a file
// that is not such an archive, a damaged one and a truncated one apart.
class BackupArchiveWriter final
{
    Q_DISABLE_COPY_MOVE(BackupArchiveWriter)
public:
    explicit BackupArchiveWriter(QIODevice *output);
    ~BackupArchiveWriter();

    // One file entry: its name in the archive (relative, '/'-separated), its modification time
    // (seconds since 1970) and its bytes.
    bool addFile(const QString &name, qint64 modified, const QByteArray &bytes);
    // The end-of-archive blocks and the gzip trailer; nothing may be added afterwards.
    bool finish();
    QString errorString() const { return error; }

private:
    bool write(const char *data, qsizetype size, int flush = Z_NO_FLUSH);

    QIODevice *output = nullptr;   // not owned
    z_stream stream{};
    QString error;
    bool finished = false;
};

class BackupArchiveReader final
{
    Q_DISABLE_COPY_MOVE(BackupArchiveReader)
public:
    enum class Status
    {
        Entry,        // next() filled an entry
        End,          // the archive ended in order
        NotArchive,   // not a gzip-compressed tar archive
        Damaged,      // a checksum does not match, or the data cannot be decompressed
        Truncated,    // the file ends before the archive does
        Unsafe,       // an entry that is not a plain file with a plain relative name
    };
    struct Entry
    {
        QString name;
        qint64 modified = 0;
        QByteArray bytes;
    };

    explicit BackupArchiveReader(QIODevice *input);
    ~BackupArchiveReader();

    // The next file of the archive; the reason (for the person) in errorString otherwise.
    Status next(Entry *entry);
    QString errorString() const { return error; }
    // How far into the compressed file the reader has come.
    qint64 position() const;

private:
    // Exactly size decompressed bytes into data; false at the end of the data.
    bool read(char *data, qsizetype size, Status *status);
    Status fail(Status status, const QString &reason);

    QIODevice *input = nullptr;   // not owned
    z_stream stream{};
    QByteArray buffer;
    bool streamEnded = false;
    bool started = false;
    int entries = 0;
    QString error;
};
