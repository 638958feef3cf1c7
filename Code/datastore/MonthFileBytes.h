#pragma once
#include "MonthFileReader.h"

#include <QByteArray>
#include <QFile>

// A month file's bytes for one parse. The file is mapped, not copied: start-up reads many months
// at once, and a mapping's pages leave the process the moment it is unmapped, where a heap
// buffer of that size stays with its thread's allocator arena. Month files are replaced by
// renaming, never rewritten in place, so a mapped file does not change under the reader.
class MonthFileBytes final
{
    Q_DISABLE_COPY_MOVE(MonthFileBytes)
public:
    explicit MonthFileBytes(const QString &path);

    MonthReadStatus status() const { return readStatus; }
    // Valid while this object lives.
    const QByteArray &bytes() const { return data; }
    // The bytes before end will not be read for a while: a mapping gives their pages back to
    // the system (a later read faults them in again from the file).
    void release(const char *end);

private:
    QFile file;
    QByteArray data;
    bool mapped = false;
    qsizetype released = 0;   // bytes from the start given back so far
    MonthReadStatus readStatus = MonthReadStatus::Missing;
};
