#pragma once
#include "datastore/DataSelector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the page generator needs from the rest of the program, implemented above it. Every
// answer may be empty: the generator then leaves the file out or the token in place.
class WebContentSource
{
public:
    virtual ~WebContentSource() = default;

    // Refreshes the place's key strings (index 0-9: temperature, dew point, wind speed and
    // direction, pressure, precipitation, conditions, time of the newest reading, wind chill,
    // humidity) and returns them; an empty list when the place is not loaded.
    virtual QStringList keyStrings(int locationIndex) = 0;
    // The place's graph of the quantity as a JPEG picture.
    virtual QByteArray graphJPEG(DataSelector selector, int locationIndex) = 0;
    // The statistics as plain text.
    virtual QString statisticsText() = 0;
    // The place's journal as HTML, its entries' text already escaped.
    virtual QString journalHTML(int locationIndex) = 0;
    virtual void setStatusBarText(const QString &text) = 0;
    // The preferences show that pages are being made.
    virtual void setGeneratingPages(bool generating) = 0;
};
