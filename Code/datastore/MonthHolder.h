#pragma once
#include "MonthDictionary.h"

#include <QList>
#include <optional>

// The one month of a location that is held in memory between loads and saves, with its dirty
// flag, and the months let go while their save failed: those stay here, are read and changed
// in place of their files, and are written again with every save until one succeeds. So no
// month is ever released unsaved.
class MonthHolder final
{
    Q_DISABLE_COPY_MOVE(MonthHolder)
public:
    explicit MonthHolder(int location) : which_location(location) {}

    bool isHeld() const { return held.has_value(); }
    MonthDictionary *month() { return held ? &*held : nullptr; }
    const MonthDictionary *month() const { return held ? &*held : nullptr; }
    // The month a dictionary belongs to is where it is saved: its month_start_date.
    bool holds(int year, int month) const;
    bool isDirty() const { return dirty; }
    void markDirty() { dirty = true; }
    bool hasUnsavedMonths() const { return dirty || !unsaved.isEmpty(); }

    // Lets the held month go (saving it when it has changes) and holds another.
    void hold(MonthDictionary month, bool isDirty);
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
    bool write(const MonthDictionary &month) const;
    qsizetype unsavedIndex(int year, int month) const;

    int which_location = 0;
    std::optional<MonthDictionary> held;
    QList<MonthDictionary> unsaved;
    bool dirty = false;
};
