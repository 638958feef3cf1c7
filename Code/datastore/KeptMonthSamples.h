#pragma once
#include "MonthFileReader.h"
#include "WeatherSample.h"

#include <QString>

// The decoded samples of month files, kept in the cache folder ($XDG_CACHE_HOME/Nivostat/Months)
// so that reading an unchanged month again skips parsing its XML: a kept copy is about a
// fifteenth of the file. A copy is used only while the file is the very one it was made from
// (device, inode, size, modification and change times, and a checksum of its first and last
// pages) and its own checksum holds; anything else reads the file as before and keeps a new copy.
// A file changed less than two seconds before it is read is not kept: a later change within the
// same tick of the file system's clock could leave its times as they were (as racy entries in
// git's index). The folder can be deleted at any time.
class KeptMonthSamples final
{
public:
    KeptMonthSamples() = delete;

    // As MonthFileReader::readMonthSamples, through the kept copy when it holds. keptUsed, when
    // given, tells whether it did.
    static MonthReadStatus read(const QString &path, MonthHeader *header, WeatherSample *samples,
                                bool *keptUsed = nullptr);
    // The folder of the copies.
    static QString folder();
    // Where the copy of the month file at path is kept.
    static QString keptPathOf(const QString &path);
};
