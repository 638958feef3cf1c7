#pragma once
#include <QDateTime>
#include <QString>

// A place's data folder set aside when the place changes, so that the new place starts a history
// of its own while the old place's month files and journal stay readable beside it, under a
// name that says whose they were and until when:
//   "Location1 until 2026-12-18 Glasgow, United Kingdom"
class KeptLocationFolder final
{
public:
    // The folder's name for a place name (any text: it comes from a decoder) and a date.
    static QString keptName(int which_location, const QString &placeName, const QDate &date);
    // True when the place's folder exists and holds anything.
    static bool hasData(int which_location);
    // Moves the place's folder aside; its new path, or empty with *error saying why (an empty
    // path and no error when there was no folder).
    static QString setAside(int which_location, const QString &placeName, const QDateTime &date,
                            QString *error);
};
