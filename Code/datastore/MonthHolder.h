#pragma once
#include "MonthDictionary.h"
#include "NoticeOnce.h"

#include <QList>
#include <optional>

// The one month of a location that is held in memory between loads and saves, with its dirty
// flag, and the months let go while their save failed: those stay here, are read and changed
// in place of their files, and are written again with every save until one succeeds. So no
// month is ever released unsaved. Each month is known by the year and month its file's path
// names; that alone decides where it is saved.
class MonthHolder final
{
    Q_DISABLE_COPY_MOVE(MonthHolder)
public:
    explicit MonthHolder(int location) : which_location(location) {}

    bool isHeld() const { return held.has_value(); }
    MonthDictionary *month() { return held ? &held->dict : nullptr; }
    const MonthDictionary *month() const { return held ? &held->dict : nullptr; }
    bool holds(int year, int month) const;
    bool isDirty() const { return dirty; }
    void markDirty() { dirty = true; }
    // A reading went into the held month; it counts as unsaved until a save of the month works.
    void noteReading();
    bool hasUnsavedMonths() const { return dirty || !unsaved.isEmpty(); }
    // Readings recorded into months whose last save failed or has not happened yet.
    int unsavedReadingCount() const;

    // Lets the held month go (saving it when it has changes) and holds (year, month).
    void hold(int year, int month, MonthDictionary dict, bool isDirty);
    void release();
    // Holds again a month let go unsaved; false when there is none for (year, month).
    bool adoptUnsaved(int year, int month);
    // The month with changes not yet on disk for (year, month), or null.
    const MonthDictionary *unsavedMonth(int year, int month) const;
    // Writes the months let go unsaved, then the held one when it has changes.
    void save();
    // Forgets everything, saved or not (the location's data was erased).
    void discard();

private:
    struct Month
    {
        int year = 0;
        int month = 0;
        MonthDictionary dict;
        int readings = 0;   // recorded since the last save that worked
    };

    bool write(Month &entry);
    qsizetype unsavedIndex(int year, int month) const;

    int which_location = 0;
    std::optional<Month> held;
    QList<Month> unsaved;
    bool dirty = false;
    NoticeOnce saveFailures;
};
