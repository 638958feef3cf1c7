/*
 * Walks the month files of a place on disk and reports what they hold, without changing any of
 * them. monthFiles turns the folder tree into a list sorted by date, and both survey and
 * holdsReadings go through that list, reading each file into one sample buffer that the next file
 * reuses. survey collects totals and a line for every problem it meets, while holdsReadings stops
 * at the first file that settles its answer. Paths in the results pass through shownName, so
 * messages show them relative to the data folder.
 */
#include "DataFolderSurvey.h"
#include "KeptMonthSamples.h"
#include "MonthFilePaths.h"
#include "MonthFileReader.h"
#include "WeatherSample.h"
#include "base/NivoPaths.h"
#include "base/NivoTime.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace {
// Slots count quarter hours from midnight on the first of the month: slot 5 is day 1, 75 minutes
// in, so 01:15. The slot must lie inside the month, otherwise the day passes the month's end and
// the date is invalid.
QDateTime timeOfSlot(int year, int month, int slot)
{
    const int day = slot / MonthFilePaths::slotsPerDay + 1;
    const int minutes = (slot % MonthFilePaths::slotsPerDay) * 15;
    return QDateTime(QDate(year, month, day), QTime(minutes / 60, minutes % 60), Qt::LocalTime);
}

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    // Hidden files count towards the total, symbolic links do not.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}
}   // namespace

QString DataFolderSurvey::shownName(const QString &path)
{
    // The slash keeps a sibling folder whose name merely begins the same from matching. A path
    // outside the data folder comes back whole.
    const QString root = NivoPaths::nivoDataDir() + u'/';
    return path.startsWith(root) ? path.mid(root.size()) : path;
}

QList<DataFolderSurvey::MonthFile> DataFolderSurvey::monthFiles(int locationIndex,
                                                                QStringList *strays)
{
    QList<MonthFile> files;
    const QString core = MonthFilePaths::getCorePath(locationIndex);
    if (core.isEmpty())
        return files;
    static const QRegularExpression yearName(QStringLiteral("^[0-9]{4}$"));
    static const QRegularExpression monthName(QStringLiteral("^([0-9]{1,2})_Nivo_Data\\.xml$"));
    const QDir place(core);
    // Folders not named by exactly four digits are passed over silently; strays are gathered only
    // inside year folders.
    for (const QString &yearFolder : place.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!yearName.match(yearFolder).hasMatch())
            continue;
        const QDir year(place.filePath(yearFolder));
        for (const QFileInfo &file : year.entryInfoList(QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch match = monthName.match(file.fileName());
            // A name that does not match becomes month 0, so the one range check below turns away
            // both foreign names and numbers such as 13_Nivo_Data.xml.
            const int month = match.hasMatch() ? match.captured(1).toInt() : 0;
            if (month < 1 || month > 12) {
                if (strays)
                    strays->append(file.filePath());
                continue;
            }
            files.append({yearFolder.toInt(), month, file.filePath(), file.size()});
        }
    }
    // Names with and without a leading zero (3_ and 03_) give the same month; both stay in the
    // list, in no fixed order between them.
    std::sort(files.begin(), files.end(), [](const MonthFile &a, const MonthFile &b) {
        return a.year != b.year ? a.year < b.year : a.month < b.month;
    });
    return files;
}

// A cancelled survey returns what it has so far: months and bytes already cover the whole place,
// but the slot counts and monthsRead cover only the files reached.
DataFolderSurvey::Place DataFolderSurvey::survey(int locationIndex,
                                                 const std::function<bool()> &cancelled)
{
    Place place;
    place.locationIndex = locationIndex;
    const QString core = MonthFilePaths::getCorePath(locationIndex);
    if (core.isEmpty() || !QFileInfo(core).isDir())
        return place;
    place.bytes = folderBytes(core);
    QStringList strays;
    const QList<MonthFile> files = monthFiles(locationIndex, &strays);
    for (const QString &stray : strays)
        place.problems.append(
            QStringLiteral("%1: not a month file (left as it is)").arg(shownName(stray)));
    place.months = int(files.size());
    std::vector<WeatherSample> samples(MonthFilePaths::maximumSamples);
    for (const MonthFile &file : files) {
        if (cancelled && cancelled())
            break;
        const QString name = shownName(file.path);
        const int expected =
            MonthFilePaths::daysInMonth(file.year, file.month) * MonthFilePaths::slotsPerDay;
        // Added before the file is read, so an unreadable month still counts as slots that could
        // have been filled.
        place.slotCount += expected;
        MonthHeader header;
        // Each continue here leaves the switch for the next file; only Ok goes on to the checks
        // below.
        switch (KeptMonthSamples::read(file.path, &header, samples.data())) {
        case MonthReadStatus::Ok:
            break;
        case MonthReadStatus::Missing:
            place.problems.append(QStringLiteral("%1: cannot be opened").arg(name));
            continue;
        case MonthReadStatus::Empty:
            place.problems.append(QStringLiteral("%1: is empty (0 bytes)").arg(name));
            continue;
        case MonthReadStatus::Rejected:
            place.problems.append(
                QStringLiteral("%1: is not a month file the program can read (damaged or "
                               "truncated)")
                    .arg(name));
            continue;
        }
        // A month that fails a check is still scanned, so its readings count although monthsRead
        // leaves it out.
        bool sound = true;
        if (header.number_of_samples != expected) {
            place.problems.append(QStringLiteral("%1: holds %2 slots where the month has %3")
                                      .arg(name)
                                      .arg(header.number_of_samples)
                                      .arg(expected));
            sound = false;
        }
        const QDate start = NivoTime::toDateTime(header.month_start_date).date();
        // An invalid date has year and month 0, so it is reported here too.
        if (start.year() != file.year || start.month() != file.month) {
            place.problems.append(QStringLiteral("%1: says it holds the month beginning %2")
                                      .arg(name, start.toString(Qt::ISODate)));
            sound = false;
        }
        int unknown = 0;
        for (int slot = 0; slot < header.number_of_samples; ++slot) {
            const int validation = samples[size_t(slot)].validation;
            if (validation == SampleReal || validation == SampleSynthesized) {
                ++place.slotsFilled;
                // Slots past the month's end count as filled but not as readings, because
                // timeOfSlot has no valid date for them.
                if (validation != SampleReal || slot >= expected)
                    continue;
                ++place.readings;
                const QDateTime at = timeOfSlot(file.year, file.month, slot);
                if (!place.oldestReading.isValid() || at < place.oldestReading)
                    place.oldestReading = at;
                if (!place.newestReading.isValid() || at > place.newestReading)
                    place.newestReading = at;
            } else if (validation != SampleEmpty && validation != SampleVoid) {
                // Empty and void slots are normal and go uncounted; other codes are totalled into
                // one line per file.
                ++unknown;
            }
        }
        if (unknown > 0) {
            place.problems.append(QStringLiteral("%1: %2 slots have an unknown validation code")
                                      .arg(name)
                                      .arg(unknown));
            sound = false;
        }
        if (sound)
            ++place.monthsRead;
    }
    return place;
}

// When the answer is false, *where is left untouched.
bool DataFolderSurvey::holdsReadings(QString *where)
{
    std::vector<WeatherSample> samples(MonthFilePaths::maximumSamples);
    for (int place = 0; place < 3; ++place) {
        const QList<MonthFile> files = monthFiles(place);
        // Backwards through the sorted list, so the newest month of a place is tried first.
        for (auto it = files.crbegin(); it != files.crend(); ++it) {
            MonthHeader header;
            const MonthReadStatus status =
                KeptMonthSamples::read(it->path, &header, samples.data());
            // A file that cannot be read may still be someone's only copy of a month.
            if (status == MonthReadStatus::Rejected) {
                if (where)
                    *where = shownName(it->path);
                return true;
            }
            // Missing and empty files hold nothing to lose, so they do not settle the answer.
            if (status != MonthReadStatus::Ok)
                continue;
            for (int slot = 0; slot < header.number_of_samples; ++slot) {
                const int validation = samples[size_t(slot)].validation;
                if (validation == SampleReal || validation == SampleSynthesized) {
                    if (where)
                        *where = shownName(it->path);
                    return true;
                }
            }
        }
    }
    return false;
}
