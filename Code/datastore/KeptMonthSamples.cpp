/*
 * Keeps a binary copy of a month file's decoded samples in the cache folder, so that a later read
 * can skip parsing the month file. read() takes the month file's identity, tries the copy, and
 * falls back to MonthFileReader when the copy is absent, damaged or made from another state of the
 * file. After such a full read it stores a new copy, provided the file stayed the same meanwhile.
 * encode() and decode() share one unlabelled sequence of fields, so a change to one needs the same
 * change to the other.
 */
#include "KeptMonthSamples.h"

#include "MonthFilePaths.h"
#include "base/NivoPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Opens the copy and marks its layout. A change of layout needs a new value here: an older copy
// still passes its checksum, and would otherwise be decoded with its fields shifted.
constexpr std::array<char, 8> magic = {'N', 'I', 'V', 'O', 'K', 'M', 'S', '1'};
// Numbers are stored in the machine's own order. A machine of the opposite order reads this as
// 0x04030201 and refuses the copy.
constexpr uint32_t byteOrder = 0x01020304;
constexpr qint64 edgeBytes = 4096;
constexpr int settleSeconds = 2;
// A sample's most: nine floats, the time, the validation, the conditions' length and bytes.
constexpr size_t largestSample =
    9 * sizeof(float) + sizeof(double) + sizeof(int32_t) + 1 + WeatherSample::conditionsSize;
// The header of a copy with a path of pathBytes, and the checksum.
constexpr size_t framing(size_t pathBytes)
{
    // Writer does not check its bounds, so 256 must cover all the fixed fields: 92 bytes for the
    // mark, byte order, path length, identity, version, count and checksum, plus the header's two
    // dates.
    return 256 + pathBytes;
}
// Bounds what loadKept() is willing to allocate for a file it finds in the cache.
constexpr size_t largestKept =
    framing(PATH_MAX) + size_t(MonthFilePaths::maximumSamples) * largestSample;

// What tells one month file from another at the same path.
struct Identity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    // Programs can set a modification time back, but not this one, so a file restored with its old
    // modification time still differs.
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    uint32_t edgeChecksum = 0;   // of the first and last pages

    // Compares all members. A new one must also go into putIdentity() and getIdentity(), or it
    // comes back as its default and copies stop matching.
    bool operator==(const Identity &) const = default;
};

// Owns the descriptor and closes it on every return path. It accepts the -1 of a failed open, so
// callers test get(); copying is deleted because two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }

private:
    int fd;
};

uint32_t checksum(uint32_t crc, const void *data, size_t size)
{
    return uint32_t(crc32_z(crc, static_cast<const Bytef *>(data), size));
}

// Reads exactly size bytes or fails. pread may return fewer than asked, hence the loop; a return
// of 0 means the file ended early, for instance because it shrank after its size was taken.
bool readAt(int fd, char *buffer, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, buffer, size_t(size), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        size -= got;
        offset += got;
    }
    return true;
}

// The identity of a regular, non-empty file; false for anything else.
bool identify(const QByteArray &path, Identity *identity)
{
    // Status and contents come from one open descriptor, so they describe the same file even if
    // another is renamed to this path meanwhile.
    const Descriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    struct stat status = {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= 0)
        return false;
    identity->device = uint64_t(status.st_dev);
    identity->inode = uint64_t(status.st_ino);
    identity->size = status.st_size;
    identity->modifiedSeconds = status.st_mtim.tv_sec;
    identity->modifiedNanoseconds = status.st_mtim.tv_nsec;
    identity->changedSeconds = status.st_ctim.tv_sec;
    identity->changedNanoseconds = status.st_ctim.tv_nsec;
    std::array<char, 2 * edgeBytes> edges{};
    // The two reads overlap in files under 8192 bytes. With 6000 bytes they cover 0 to 4095 and
    // 1904 to 5999; with 1000 bytes both cover the whole file, and the checksum runs over 2000
    // bytes.
    const qint64 edge = std::min<qint64>(edgeBytes, status.st_size);
    if (!readAt(file.get(), edges.data(), edge, 0) ||
        !readAt(file.get(), edges.data() + edge, edge, status.st_size - edge))
        return false;
    identity->edgeChecksum = checksum(0, edges.data(), size_t(2 * edge));
    return true;
}

// Changed long enough ago that a change now would show in its times.
bool settled(const Identity &identity)
{
    // File times advance in steps, so two writes close together can carry the same time. With the
    // newest time at second 100, a check at 101 says no and one at 102 says yes; a time in the
    // future gives a negative difference and so also says no.
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t newest = std::max(identity.modifiedSeconds, identity.changedSeconds);
    return now.tv_sec - newest >= settleSeconds;
}

// Appends to a buffer reserved for the whole copy beforehand.
class Writer
{
public:
    // The memory is left uninitialised, and neither put() checks for room: the capacity must cover
    // all that will be written.
    explicit Writer(size_t capacity)
        : bytes(std::make_unique_for_overwrite<char[]>(capacity)), p(bytes.get())
    {}
    // Copies the value's raw bytes, so T must be a plain type without pointers. An array goes in
    // whole: nine floats add 36 bytes.
    template <typename T> void put(const T &value)
    {
        std::memcpy(p, &value, sizeof value);
        p += sizeof value;
    }
    void put(const char *data, size_t size)
    {
        std::memcpy(p, data, size);
        p += size;
    }
    const char *data() const { return bytes.get(); }
    size_t size() const { return size_t(p - bytes.get()); }

private:
    std::unique_ptr<char[]> bytes;
    char *p;
};

// The bounds-checked counterpart of Writer. A request beyond the end fails without moving the
// position; take(0) returns a non-null position even at the end, so empty conditions do not look
// like a failure.
class Reader
{
public:
    Reader(const char *begin, const char *last) : p(begin), end(last) {}
    template <typename T> bool get(T *value)
    {
        if (size_t(end - p) < sizeof *value)
            return false;
        std::memcpy(value, p, sizeof *value);
        p += sizeof *value;
        return true;
    }
    const char *take(size_t size)
    {
        if (size_t(end - p) < size)
            return nullptr;
        const char *at = p;
        p += size;
        return at;
    }
    bool atEnd() const { return p == end; }

private:
    const char *p;
    const char *end;
};

// Goes field by field because the struct may have padding, whose undefined bytes would otherwise
// reach the copy.
void putIdentity(Writer *out, const Identity &identity)
{
    out->put(identity.device);
    out->put(identity.inode);
    out->put(identity.size);
    out->put(identity.modifiedSeconds);
    out->put(identity.modifiedNanoseconds);
    out->put(identity.changedSeconds);
    out->put(identity.changedNanoseconds);
    out->put(identity.edgeChecksum);
}

bool getIdentity(Reader *in, Identity *identity)
{
    return in->get(&identity->device) && in->get(&identity->inode) && in->get(&identity->size) &&
           in->get(&identity->modifiedSeconds) && in->get(&identity->modifiedNanoseconds) &&
           in->get(&identity->changedSeconds) && in->get(&identity->changedNanoseconds) &&
           in->get(&identity->edgeChecksum);
}

// The conditions' bytes up to the last that is not zero, so that the copy gives back exactly
// what the reader wrote.
size_t conditionsLength(const WeatherSample &sample)
{
    // Whole words are stripped first, then single bytes: a six-letter text followed by zeros is
    // cut to 8, then to 6. The assertion keeps the word steps from reaching before the array. All
    // zeros give 0.
    static_assert(WeatherSample::conditionsSize % sizeof(uint64_t) == 0);
    size_t length = WeatherSample::conditionsSize;
    uint64_t word = 0;
    while (length > 0) {
        std::memcpy(&word, sample.conditions + length - sizeof word, sizeof word);
        if (word != 0)
            break;
        length -= sizeof word;
    }
    while (length > 0 && sample.conditions[length - 1] == 0)
        --length;
    return length;
}

// Into out, which must hold enough for the path and every sample.
void encode(const QByteArray &path, const Identity &identity, const MonthHeader &header,
            const WeatherSample *samples, Writer *writer)
{
    Writer &out = *writer;
    out.put(magic.data(), magic.size());
    out.put(byteOrder);
    out.put(uint32_t(path.size()));
    out.put(path.constData(), size_t(path.size()));
    putIdentity(&out, identity);
    out.put(int64_t(header.data_version));
    out.put(header.date_of_last_sample);
    out.put(header.month_start_date);
    out.put(int32_t(header.number_of_samples));
    for (int i = 0; i < header.number_of_samples; ++i) {
        const WeatherSample &s = samples[i];
        // decode() reads these back one at a time, so their order here must match its order there.
        const float values[] = {s.temperature_C,
                                s.dewpoint_C,
                                s.windspeed_kmh,
                                s.pressure_mB,
                                s.winddirection_degrees,
                                s.windchill_C,
                                s.rh,
                                s.visibility_km,
                                s.precipitation_mm};
        out.put(values);
        out.put(s.time_of_sample);
        out.put(int32_t(s.validation));
        const size_t length = conditionsLength(s);
        // One byte holds the length, so conditionsSize must not exceed 255.
        out.put(uint8_t(length));
        out.put(s.conditions, length);
    }
    // Covers all the bytes before it and therefore has to come last.
    out.put(checksum(0, out.data(), out.size()));
}

// Fills *header only on success, but samples is overwritten along the way, so after a failure its
// contents are meaningless. samples must have room for maximumSamples entries.
bool decode(const char *bytes, size_t size, const QByteArray &path, const Identity &identity,
            MonthHeader *header, WeatherSample *samples)
{
    if (size < sizeof(uint32_t))
        return false;
    const size_t body = size - sizeof(uint32_t);
    uint32_t stored = 0;
    std::memcpy(&stored, bytes + body, sizeof stored);
    // Checked before any field is interpreted, so a half-written copy is refused here.
    if (checksum(0, bytes, body) != stored)
        return false;
    Reader in(bytes, bytes + body);
    const char *start = in.take(magic.size());
    uint32_t order = 0;
    uint32_t pathLength = 0;
    if (!start || std::memcmp(start, magic.data(), magic.size()) != 0 || !in.get(&order) ||
        order != byteOrder || !in.get(&pathLength) || pathLength != uint32_t(path.size()))
        return false;
    // The full path is compared because the copy's file name holds only part of a digest, which
    // two paths could share.
    const char *keptPath = in.take(pathLength);
    Identity keptIdentity;
    if (!keptPath || std::memcmp(keptPath, path.constData(), pathLength) != 0 ||
        !getIdentity(&in, &keptIdentity) || !(keptIdentity == identity))
        return false;
    MonthHeader kept;
    int64_t version = 0;
    int32_t count = 0;
    if (!in.get(&version) || !in.get(&kept.date_of_last_sample) ||
        !in.get(&kept.month_start_date) || !in.get(&count) || count < 0 ||
        count > MonthFilePaths::maximumSamples)
        return false;
    kept.data_version = version;
    kept.number_of_samples = count;
    for (int i = 0; i < count; ++i) {
        WeatherSample &s = samples[i];
        int32_t validation = 0;
        uint8_t length = 0;
        if (!in.get(&s.temperature_C) || !in.get(&s.dewpoint_C) || !in.get(&s.windspeed_kmh) ||
            !in.get(&s.pressure_mB) || !in.get(&s.winddirection_degrees) ||
            !in.get(&s.windchill_C) || !in.get(&s.rh) || !in.get(&s.visibility_km) ||
            !in.get(&s.precipitation_mm) || !in.get(&s.time_of_sample) || !in.get(&validation) ||
            !in.get(&length) || length > WeatherSample::conditionsSize)
            return false;
        const char *conditions = in.take(length);
        if (!conditions)
            return false;
        s.validation = validation;
        std::memcpy(s.conditions, conditions, length);
        // Clears what the caller's buffer held before, restoring the zeros that encode() left out.
        std::memset(s.conditions + length, 0, WeatherSample::conditionsSize - length);
    }
    if (!in.atEnd())
        return false;
    *header = kept;
    return true;
}

bool loadKept(const QString &keptPath, const QByteArray &path, const Identity &identity,
              MonthHeader *header, WeatherSample *samples)
{
    const Descriptor file(::open(QFile::encodeName(keptPath).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status = {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || status.st_size <= 0 ||
        size_t(status.st_size) > largestKept)
        return false;
    const auto bytes = std::make_unique_for_overwrite<char[]>(size_t(status.st_size));
    return readAt(file.get(), bytes.get(), status.st_size, 0) &&
           decode(bytes.get(), size_t(status.st_size), path, identity, header, samples);
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

// Written beside and renamed over the old copy; not synced, as a torn copy fails its checksum.
void storeKept(const QString &keptPath, const Writer &bytes)
{
    // Process id and counter give concurrent writers separate temporary names, and O_EXCL refuses
    // one that already exists.
    static std::atomic<unsigned> written{0};
    if (!QDir().mkpath(QFileInfo(keptPath).absolutePath()))
        return;
    const QByteArray target = QFile::encodeName(keptPath);
    const QByteArray temporary =
        target + '.' + QByteArray::number(qint64(::getpid())) + '.' +
        QByteArray::number(written.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool ok = writeAll(fd, bytes.data(), bytes.size());
    // The close comes first in the condition so that it happens even after a failed write. On
    // failure the temporary file is removed and the old copy stays in place.
    if (::close(fd) != 0 || !ok || ::rename(temporary.constData(), target.constData()) != 0)
        ::unlink(temporary.constData());
}

}   // namespace

QString KeptMonthSamples::folder()
{
    return NivoPaths::cacheHome() + QStringLiteral("/Months");
}

QString KeptMonthSamples::keptPathOf(const QString &path)
{
    // The path is hashed because its slashes cannot stand in a file name; ten digest bytes give 20
    // hex digits.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1);
    return folder() + u'/' + QString::fromLatin1(digest.left(10).toHex()) +
           QStringLiteral(".samples");
}

MonthReadStatus KeptMonthSamples::read(const QString &path, MonthHeader *header,
                                       WeatherSample *samples, bool *keptUsed)
{
    if (keptUsed)
        *keptUsed = false;
    const QByteArray name = QFile::encodeName(path);
    Identity before;
    // Without an identity there is nothing to match a copy against, so the month file is read
    // directly and the reader's status is returned.
    if (!identify(name, &before))
        return MonthFileReader::readMonthSamples(path, header, samples);
    const QString keptPath = keptPathOf(path);
    const QByteArray utf8 = path.toUtf8();
    if (loadKept(keptPath, utf8, before, header, samples)) {
        if (keptUsed)
            *keptUsed = true;
        return MonthReadStatus::Ok;
    }
    const MonthReadStatus status = MonthFileReader::readMonthSamples(path, header, samples);
    // Identified again because a file replaced during the read could pair the new samples with the
    // old identity. If the two differ, or the last change is too recent, the samples are still
    // returned but not kept.
    Identity after;
    if (status == MonthReadStatus::Ok && settled(before) && identify(name, &after) &&
        after == before) {
        Writer copy(framing(size_t(utf8.size())) +
                    size_t(header->number_of_samples) * largestSample);
        encode(utf8, before, *header, samples, &copy);
        storeKept(keptPath, copy);
    }
    return status;
}
