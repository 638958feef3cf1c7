/*
 * Turns a MonthDictionary into XML and replaces the month file with it as a whole. A save checks
 * the sample count, refuses a target the readers reject, creates the folder, builds the XML and
 * swaps the file in. WrittenFileIdentities remembers files known to be readable, so the next save
 * need not parse an unchanged one. A refused target stays in the way until keepRejectedFile moves
 * it aside.
 */
#include "MonthFileWriter.h"

#include "FastMonthWriter.h"
#include "KeptMonthSamples.h"
#include "MonthFilePaths.h"
#include "MonthFileReader.h"
#include "WrittenFileIdentities.h"
#include "base/LogManager.h"
#include "base/PlistTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <plist/plist.h>
#include <unistd.h>

namespace {

std::atomic<bool> failBeforeRename = false;   // set by a test, read by the save worker

// Syncing the folder makes the rename itself durable; without it a power loss could bring the old
// directory entry back. The rename is done by then, so a failure here does not fail the caller.
bool syncFolder(const QString &folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// True when a file at path exists and the readers would reject it (empty or corrupt). The file
// this process wrote there last, unchanged since, is not parsed again, nor one whose samples
// are kept from an earlier read.
bool isRejectedFile(const QString &path)
{
    if (!QFileInfo::exists(path) || WrittenFileIdentities::isUnchanged(path))
        return false;
    // On the heap: 2976 records with 128 bytes of conditions text each take 380,928 bytes for that
    // field alone, a lot for a thread's stack.
    const auto samples = std::make_unique<WeatherSample[]>(MonthFilePaths::maximumSamples);
    MonthHeader header;
    switch (KeptMonthSamples::read(path, &header, samples.get())) {
    case MonthReadStatus::Missing:
        return false;   // vanished or unreadable: the rename below decides
    case MonthReadStatus::Ok:
        WrittenFileIdentities::remember(path);
        return false;
    case MonthReadStatus::Empty:
    case MonthReadStatus::Rejected:
        break;
    }
    return true;
}

}   // namespace

void MonthFileWriter::setFailBeforeRenameForTesting(bool fail)
{
    failBeforeRename = fail;
}

QByteArray MonthFileWriter::toXml(const MonthDictionary &month)
{
    QByteArray xml;
    if (FastMonthWriter::toXml(month, &xml))
        return xml;
    return toXmlWithLibplist(month);
}

QByteArray MonthFileWriter::toXmlWithLibplist(const MonthDictionary &month)
{
    QVariantMap rootKeys = month.otherKeys;
    // Inserted after the other keys, so the month's own values win over an entry of the same name.
    rootKeys.insert(QStringLiteral("data_version"), month.data_version);
    rootKeys.insert(QStringLiteral("date_of_last_sample"), month.date_of_last_sample);
    rootKeys.insert(QStringLiteral("month_start_date"), month.month_start_date);
    rootKeys.insert(QStringLiteral("number_of_samples"), month.number_of_samples());
    rootKeys.insert(QStringLiteral("sampleArray"), QVariant());   // built below, not copied

    plist_t root = plist_new_dict();
    for (const QByteArray &key : PlistTree::sortedKeys(rootKeys)) {
        if (key == "sampleArray") {
            // The array, and then the root, takes ownership of what is added, so the single
            // plist_free below releases the whole tree.
            plist_t array = plist_new_array();
            for (const QVariantMap &sample : month.sampleArray)
                plist_array_append_item(array, PlistTree::dictFromMap(sample));
            plist_dict_set_item(root, key.constData(), array);
        } else {
            plist_dict_set_item(root, key.constData(),
                                PlistTree::fromVariant(rootKeys.value(QString::fromUtf8(key))));
        }
    }
    const QByteArray xml = PlistTree::toXml(root);
    plist_free(root);
    return xml;
}

bool MonthFileWriter::writeFileAtomically(const QString &path, const QByteArray &bytes,
                                          QString *reason)
{
    const auto fail = [reason](const QString &step, const QString &why) {
        if (reason)
            *reason = step + QStringLiteral(": ") + why;
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("open"), file.errorString());
    // flush hands Qt's buffer to the system; the fsync below covers only what the system already
    // has.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("write"), why);
    }
    // Must come before the rename: otherwise a crash could leave the path naming a file whose data
    // never reached the disk.
    if (::fsync(file.handle()) != 0) {
        // errno is read at once, as cancelWriting may overwrite it.
        const QString why = qt_error_string(errno);
        file.cancelWriting();
        return fail(QStringLiteral("sync"), why);
    }
    if (failBeforeRename) {
        file.cancelWriting();
        return fail(QStringLiteral("replace"), QStringLiteral("stopped for a test"));
    }
    if (!file.commit())
        return fail(QStringLiteral("replace"), file.errorString());
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

MonthSaveStatus MonthFileWriter::save(const MonthDictionary &month, const QString &path,
                                      QString *reason)
{
    // The readers refuse more than 2976 samples, so writing 2977 would replace a good file with
    // one that cannot be loaded.
    if (month.number_of_samples() > MonthFilePaths::maximumSamples) {
        if (reason)
            *reason = QStringLiteral("the month holds more than %1 samples")
                          .arg(MonthFilePaths::maximumSamples);
        return MonthSaveStatus::WriteFailed;
    }
    if (isRejectedFile(path)) {
        if (reason)
            *reason = QStringLiteral("the file there is not a month file this program can read; "
                                     "it was left as it is");
        return MonthSaveStatus::TargetRejected;
    }
    // mkpath returns only a bool; clearing errno keeps an older error from being reported as its
    // reason.
    errno = 0;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (reason)
            *reason = QStringLiteral("create folder: ") +
                      (errno != 0 ? qt_error_string(errno) : QStringLiteral("unknown error"));
        return MonthSaveStatus::WriteFailed;
    }
    const QByteArray xml = toXml(month);
    // Writing zero bytes would replace the old month with a file the readers report as Empty.
    if (xml.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("the month could not be put into XML");
        return MonthSaveStatus::WriteFailed;
    }
    if (!writeFileAtomically(path, xml, reason)) {
        WrittenFileIdentities::forget(path);
        return MonthSaveStatus::WriteFailed;
    }
    // Only after the rename does the path name the new file; taken earlier, the identity would be
    // the old one's.
    WrittenFileIdentities::remember(path);
    return MonthSaveStatus::Saved;
}

QString MonthFileWriter::keepRejectedFile(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    QString target = base;
    // With base taken, the names tried are base-1, then base-2, so an earlier kept file is not
    // overwritten.
    for (int counter = 1; QFileInfo::exists(target); ++counter)
        target = base + QLatin1Char('-') + QString::number(counter);
    WrittenFileIdentities::forget(path);
    // QFile::rename does not overwrite: a target that appeared since the loop makes it fail, and
    // the rejected file stays at path.
    if (!QFile::rename(path, target))
        return {};
    syncFolder(QFileInfo(path).absolutePath());
    LogManager::sharedInstance()->do_log_entry(
        QStringLiteral("Kept the unreadable month file as %1").arg(target));
    return target;
}
