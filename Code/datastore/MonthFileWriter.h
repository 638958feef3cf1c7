#pragma once
#include "MonthDictionary.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What saving a month file came to.
enum class MonthSaveStatus
{
    Saved,
    WriteFailed,      // folder, temporary file, flush, sync or rename failed; old file intact
    TargetRejected,   // the file at the path is one the readers reject; it was left alone
};

// Writes month files in the standard XML form, dictionary keys in ascending order: straight
// from the values (FastMonthWriter), or through libplist for what that writer does not take. A save
// replaces the file whole: a temporary file in the same folder is written, flushed and synced, then
// renamed over the old one, and the folder is synced.
class MonthFileWriter final
{
public:
    MonthFileWriter() = delete;

    static QByteArray toXml(const MonthDictionary &month);
    // The same through a libplist tree.
    static QByteArray toXmlWithLibplist(const MonthDictionary &month);
    // Creates missing folders. A file already at the path that the readers reject (empty or
    // corrupt) is never replaced: keep it aside first with keepRejectedFile. On failure, reason
    // (optional) names the step that failed and the system's reason for it.
    static MonthSaveStatus save(const MonthDictionary &month, const QString &path,
                                QString *reason = nullptr);
    // Writes bytes whole and durably (temporary file, fsync, rename, fsync of the folder).
    static bool writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    QString *reason = nullptr);

    // Renames a rejected month file to "<path>.corrupt-<yyyyMMdd-HHmmss>" of the time given (a
    // counter added when that name is taken) so a new month can take its place; the new path, or
    // empty on failure.
    static QString keepRejectedFile(const QString &path, const QDateTime &now);

    // Test seam: when set, the save fails just before the rename (after the temporary file was
    // written and synced), as a crash at that point would leave it.
    static void setFailBeforeRenameForTesting(bool fail);
};
