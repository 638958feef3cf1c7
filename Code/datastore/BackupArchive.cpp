/*
 * Writes and reads a tar stream through zlib, in pieces, so that the compressed file is never held
 * in memory as a whole. The writer expects addFile() for each file and then one finish(); both
 * send their blocks through write(). The reader's next() parses a header and pulls exact byte
 * counts through read(), which refills its input as needed. On both sides the first error is kept
 * in a member and makes later calls fail, so a broken stream is not carried on with.
 */
#include "BackupArchive.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

namespace {
constexpr int blockSize = 512;
// Serves as the output buffer, the piece size in addFile() and the size of one input read; it fits
// zlib's 32-bit counters.
constexpr qsizetype chunkSize = 256 * 1024;
constexpr qint64 maximumEntryBytes = qint64(1) << 30;

// The value must be non-negative and fit in width - 1 octal digits, because just that many
// characters are copied. In a field of 12, the value 1000 becomes 00000001750 and a NUL.
void putOctal(char *field, int width, qint64 value)
{
    // width - 1 digits and a NUL, as tar writes them.
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(field, digits.constData(), size_t(width - 1));
    field[width - 1] = '\0';
}

// Accepts leading spaces, octal digits, then nothing but spaces or NULs up to the end of the
// field. A field without a digit gives false.
bool readOctal(const char *field, int width, qint64 *value)
{
    qint64 result = 0;
    int i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        result = result * 8 + (field[i] - '0');
        digits = true;
        // Checked after each digit, so result stays far below the range of qint64 however many
        // digits the field holds.
        if (result > (qint64(1) << 40))
            return false;
    }
    for (; i < width; ++i)
        if (field[i] != ' ' && field[i] != '\0')
            return false;
    *value = result;
    return digits;
}

// The eight bytes of the checksum field count as spaces, so the sum is the same while the writer's
// field is still empty and once the reader finds it filled. Bytes are added as unsigned, or a name
// with non-ASCII letters would give another sum where char is signed.
unsigned checksumOf(const char *header)
{
    unsigned sum = 0;
    for (int i = 0; i < blockSize; ++i)
        sum +=
            (i >= 148 && i < 156) ? unsigned(' ') : unsigned(static_cast<unsigned char>(header[i]));
    return sum;
}

// A name tar's own checks would also let through: relative, no "..", no empty parts.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\'))
        return false;
    // An empty part comes from a doubled or trailing slash: "a//b" and "a/" are both refused.
    for (const QString &part : name.split(u'/'))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}
}   // namespace

BackupArchiveWriter::BackupArchiveWriter(QIODevice *device) : output(device)
{
    // 15 + 16: a gzip wrapper rather than zlib's own.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        error = QStringLiteral("cannot start the compression");
}

BackupArchiveWriter::~BackupArchiveWriter()
{
    // Frees zlib's state without writing what it still holds; the archive is complete only after
    // finish().
    deflateEnd(&stream);
}

// Compresses size bytes and passes the result to the device. A size of 0 is allowed: addFile()
// uses it when no padding is due, and finish() when it flushes.
bool BackupArchiveWriter::write(const char *data, qsizetype size, int flush)
{
    if (!error.isEmpty())
        return false;
    QByteArray out(chunkSize, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = uInt(size);
    do {
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        const int result = deflate(&stream, flush);
        // Z_BUF_ERROR is let through on purpose: it just says there was nothing to do, as with no
        // input or when the previous round exactly filled the buffer.
        if (result == Z_STREAM_ERROR) {
            error = QStringLiteral("the compression failed");
            return false;
        }
        const qsizetype produced = out.size() - qsizetype(stream.avail_out);
        if (produced > 0 && output->write(out.constData(), produced) != produced) {
            error = output->errorString();
            return false;
        }
    } while (stream.avail_out == 0);
    return true;
}

bool BackupArchiveWriter::addFile(const QString &name, qint64 modified, const QByteArray &bytes)
{
    if (finished || !error.isEmpty())
        return false;
    const QByteArray path = name.toUtf8();
    char header[blockSize] = {};
    // Names up to 100 bytes go in the name field; longer ones are split at a '/' into the
    // 155-byte prefix and the name.
    if (path.size() <= 100) {
        std::memcpy(header, path.constData(), size_t(path.size()));
    } else {
        // Searching back from byte 155 keeps the prefix within its field. A path of 120 bytes
        // whose last slash is at 30 gives a prefix of 30 and a name of 89 bytes; the slash is not
        // stored, and the reader puts it back. A slash at 0 would leave an empty prefix, so it is
        // refused too.
        const qsizetype cut = path.lastIndexOf('/', 155);
        if (cut <= 0 || path.size() - cut - 1 > 100) {
            error = QStringLiteral("the name %1 is too long for the archive").arg(name);
            return false;
        }
        std::memcpy(header + 345, path.constData(), size_t(cut));
        std::memcpy(header, path.constData() + cut + 1, size_t(path.size() - cut - 1));
    }
    // Mode, owner and group are fixed values: the permissions and owner of the source file are not
    // recorded.
    putOctal(header + 100, 8, 0644);
    putOctal(header + 108, 8, 0);
    putOctal(header + 116, 8, 0);
    putOctal(header + 124, 12, bytes.size());
    // A time before 1970 becomes 0, since a minus sign has no place in an octal field.
    putOctal(header + 136, 12, qMax<qint64>(modified, 0));
    header[156] = '0';
    // Six bytes take in the NUL that ends the magic; the version after it is two digits without
    // one.
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // The sum must come after all other fields are set. Its largest value, 512 * 255 = 130560, is
    // 377000 in octal, so six digits suffice.
    const QByteArray sum = QByteArray::number(checksumOf(header), 8).rightJustified(6, '0');
    std::memcpy(header + 148, sum.constData(), 6);
    header[154] = '\0';
    header[155] = ' ';
    if (!write(header, blockSize))
        return false;
    for (qsizetype offset = 0; offset < bytes.size(); offset += chunkSize)
        if (!write(bytes.constData() + offset, qMin(chunkSize, bytes.size() - offset)))
            return false;
    // Contents are filled up to whole blocks: 1000 bytes need 24 more, while 512 or 0 need none,
    // which the outer remainder takes care of.
    const qsizetype padding = (blockSize - bytes.size() % blockSize) % blockSize;
    const char zeros[blockSize] = {};
    return write(zeros, padding);
}

bool BackupArchiveWriter::finish()
{
    if (finished)
        return error.isEmpty();
    // Set before writing, so a second call writes nothing and just reports how the first one went.
    finished = true;
    const char zeros[2 * blockSize] = {};
    return write(zeros, sizeof zeros) && write(nullptr, 0, Z_FINISH);
}

BackupArchiveReader::BackupArchiveReader(QIODevice *device) : input(device)
{
    // 15 + 32: a gzip (or zlib) wrapper, told apart by its header.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        error = QStringLiteral("cannot start the decompression");
}

BackupArchiveReader::~BackupArchiveReader()
{
    inflateEnd(&stream);
}

qint64 BackupArchiveReader::position() const
{
    return input->pos();
}

// Storing the reason also ends the reading, as next() gives up once error is set.
BackupArchiveReader::Status BackupArchiveReader::fail(Status status, const QString &reason)
{
    error = reason;
    return status;
}

// Decompresses until data is full, which may take several input reads or none. Compressed bytes
// left over stay in buffer for the next call; stream.next_in points into it, so it must not be
// changed while avail_in is above 0.
bool BackupArchiveReader::read(char *data, qsizetype size, Status *status)
{
    stream.next_out = reinterpret_cast<Bytef *>(data);
    stream.avail_out = uInt(size);
    while (stream.avail_out > 0) {
        if (streamEnded) {
            *status = fail(Status::Truncated, QStringLiteral("the archive ends early"));
            return false;
        }
        if (stream.avail_in == 0) {
            buffer = input->read(chunkSize);
            if (buffer.isEmpty()) {
                *status = started ? fail(Status::Truncated,
                                         QStringLiteral("the file ends before the archive does "
                                                        "(it is truncated)"))
                                  : fail(Status::NotArchive, QStringLiteral("the file is empty"));
                return false;
            }
            stream.next_in = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_in = uInt(buffer.size());
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        // The end can arrive together with the last bytes asked for. The loop condition then
        // decides: a full buffer is a success, and a short one fails in the next round.
        if (result == Z_STREAM_END) {
            streamEnded = true;
        } else if (result != Z_OK) {
            *status = !started ? fail(Status::NotArchive,
                                      QStringLiteral("it is not a gzip-compressed archive"))
                               : fail(Status::Damaged,
                                      QStringLiteral("the compressed data is damaged (%1)")
                                          .arg(QString::fromLatin1(stream.msg ? stream.msg : "")));
            return false;
        }
        started = true;
    }
    return true;
}

// The entry counts only when the result is Entry; on other results its fields may be partly
// filled. After a failure, later calls return Damaged whatever the first status was.
BackupArchiveReader::Status BackupArchiveReader::next(Entry *entry)
{
    if (!error.isEmpty())
        return Status::Damaged;
    char header[blockSize];
    Status status = Status::Damaged;
    if (!read(header, blockSize, &status))
        return status;
    if (std::all_of(header, header + blockSize, [](char c) { return c == 0; })) {
        // The end blocks; then the gzip stream must end too, with its length and CRC checked.
        char rest[blockSize];
        if (!read(rest, blockSize, &status))
            return status;
        while (!streamEnded) {
            char more[blockSize];
            if (!read(more, 1, &status))
                return status;
        }
        return Status::End;
    }
    qint64 stored = 0;
    // Five bytes are compared because GNU tar follows the magic with a space instead of a NUL. A
    // mismatch before the first entry means another kind of file, a later one means damage.
    if (std::memcmp(header + 257, "ustar", 5) != 0 || !readOctal(header + 148, 8, &stored))
        return entries == 0 ? fail(Status::NotArchive, QStringLiteral("it is not a tar archive"))
                            : fail(Status::Damaged, QStringLiteral("an entry's header is damaged"));
    if (unsigned(stored) != checksumOf(header))
        return fail(Status::Damaged, QStringLiteral("an entry's header is damaged"));
    // A name of exactly 100 bytes has no NUL after it, so the length is bounded by the field.
    QByteArray name(header, qsizetype(strnlen(header, 100)));
    const QByteArray prefix(header + 345, qsizetype(strnlen(header + 345, 155)));
    if (!prefix.isEmpty())
        name = prefix + '/' + name;
    entry->name = QString::fromUtf8(name);
    // A NUL type is the older mark of a regular file. Folders, links and tar's extension entries
    // are refused here.
    if ((header[156] != '0' && header[156] != '\0') || !isPlainName(entry->name))
        return fail(Status::Unsafe,
                    QStringLiteral("the entry %1 is not a plain file inside the archive's folder")
                        .arg(entry->name));
    qint64 size = 0;
    if (!readOctal(header + 124, 12, &size) || !readOctal(header + 136, 12, &entry->modified))
        return fail(Status::Damaged, QStringLiteral("an entry's header is damaged"));
    // Far beyond any file of the data folder; a header that says more is not to be believed.
    if (size > maximumEntryBytes)
        return fail(Status::Damaged,
                    QStringLiteral("the entry %1 claims %2 bytes").arg(entry->name).arg(size));
    entry->bytes.resize(size);
    if (size > 0 && !read(entry->bytes.data(), size, &status))
        return status;
    char padding[blockSize];
    // The padding has to be consumed even though its content is unused, or the next header would
    // be read from the wrong offset.
    const qsizetype pad = (blockSize - size % blockSize) % blockSize;
    if (pad > 0 && !read(padding, pad, &status))
        return status;
    ++entries;
    return Status::Entry;
}
