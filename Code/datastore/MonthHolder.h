#pragma once
#include "MonthDictionary.h"
#include "MonthSaveWorker.h"
#include "NoticeOnce.h"

#include <QHash>
#include <QList>
#include <optional>

// The one month of a location that is held in memory between loads and saves, with its dirty
// flag, and the months let go before a save of them was known to work: those stay here, are
// read and changed in place of their files, and are written again with every save until one
// succeeds. So no month is ever released unsaved. Each month is known by the year and month its
// file's path names; that alone decides where it is saved.
//
// Saves run on a worker (one per location, so a file's saves land in the order they were made);
// a month counts as dirty until the worker reports that a copy holding all its changes is on
// disk. The outcomes are logged here, on the thread that owns the holder.
class MonthHolder final
{
    Q_DISABLE_COPY_MOVE(MonthHolder)
public:
    explicit MonthHolder(int location);

    bool isHeld() const { return held.has_value(); }
    MonthDictionary *month() { return held ? &held->dict : nullptr; }
    const MonthDictionary *month() const { return held ? &held->dict : nullptr; }
    bool holds(int year, int month) const;
    bool isDirty() const { return held && held->isDirty(); }
    void markDirty();
    // A reading went into the held month; it counts as unsaved until a save of the month works.
    void noteReading();
    bool hasUnsavedMonths() const { return isDirty() || !unsaved.isEmpty(); }
    // Readings recorded into months whose last save failed or has not happened yet.
    int unsavedReadingCount() const;

    // Lets the held month go (saving it when it has changes) and holds (year, month).
    void hold(int year, int month, MonthDictionary dict, bool isDirty);
    void release();
    // Holds again a month let go unsaved; false when there is none for (year, month).
    bool adoptUnsaved(int year, int month);
    // The month with changes not yet on disk for (year, month), or null.
    const MonthDictionary *unsavedMonth(int year, int month) const;
    // Hands the months let go unsaved, then the held one when it has changes, to the worker.
    void save();
    // Blocks until every save handed over is done and its outcome applied.
    void waitForSaves();
    // Forgets everything, saved or not (the location's data was erased); a save being written
    // is waited for, the ones not yet started are dropped.
    void discard();

private:
    struct Month
    {
        quint64 serial = 0;   // tells a month from another held for the same year and month
        int year = 0;
        int month = 0;
        MonthDictionary dict;
        // Counted since the month was held; a save covers what was counted when it was made.
        quint64 changes = 0;
        quint64 savedChanges = 0;
        int readings = 0;
        int savedReadings = 0;
        std::optional<quint64> queuedChanges;   // a save of this state is with the worker

        bool isDirty() const { return changes != savedChanges; }
    };
    struct Pending
    {
        quint64 serial = 0;
        quint64 changes = 0;
        int readings = 0;
    };

    void write(Month &entry);
    void saveFailed(const QString &path, const QString &reason);
    void finished(const MonthSaveWorker::Outcome &outcome);
    Month *find(quint64 serial);
    qsizetype unsavedIndex(int year, int month) const;

    int which_location = 0;
    std::optional<Month> held;
    QList<Month> unsaved;
    QHash<quint64, Pending> pending;
    quint64 lastTicket = 0;
    quint64 lastSerial = 0;
    NoticeOnce saveFailures;
    MonthSaveWorker worker;   // last: stopped before the months it may still be writing go
};
