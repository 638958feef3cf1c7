/*
 * Opens a month file and offers its bytes from a mapping, or from a heap copy when mapping fails.
 * The constructor settles the status: Missing stays when the file does not open. release then
 * hands back pages as the parse moves on.
 */
#include "MonthFileBytes.h"

#include <sys/mman.h>
#include <unistd.h>

MonthFileBytes::MonthFileBytes(const QString &path) : file(path)
{
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    const uchar *mapping = size > 0 ? file.map(0, size) : nullptr;
    if (mapping) {
        mapped = true;
        data = QByteArray::fromRawData(reinterpret_cast<const char *>(mapping), qsizetype(size));
    } else {
        // A file system without mappings, or a size it does not know.
        data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            data.clear();
            readStatus = MonthReadStatus::Rejected;
            return;
        }
    }
    readStatus = data.isEmpty() ? MonthReadStatus::Empty : MonthReadStatus::Ok;
}

void MonthFileBytes::release(const char *end)
{
    if (!mapped || end <= data.constBegin() || end > data.constEnd())
        return;
    static const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, an end at offset 10000 gives 8192, so the page still being read stays.
    // A next end at 13000 releases only 8192 to 12288.
    const qsizetype upTo = (end - data.constBegin()) / page * page;   // whole pages only
    if (upTo <= released)
        return;
    madvise(const_cast<char *>(data.constBegin()) + released, size_t(upTo - released),
            MADV_DONTNEED);
    released = upTo;
}
