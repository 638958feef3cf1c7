#pragma once
#include "datastore/DataSelector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// The periods the site's graph pictures show, each ending now.
enum class WebSpan
{
    Day,
    Week,
    Month
};

// The graph pictures of one generation: made on the main thread from what the program holds at
// that moment, then drawn on a thread of the generator's own while the program goes on.
class WebPictures
{
public:
    virtual ~WebPictures() = default;
    // The place's graph of the quantity over the period as a JPEG picture; empty when there is
    // nothing to draw it from.
    virtual QByteArray draw(DataSelector selector, int locationIndex, WebSpan span) = 0;
};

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
    // The pictures of this moment's data, to be drawn away from the main thread.
    virtual std::unique_ptr<WebPictures> graphPictures() = 0;
    // The statistics as plain text.
    virtual QString statisticsText() = 0;
    // The statistics as HTML, their tables as tables; empty where only the text is known.
    virtual QString statisticsHTML() = 0;
    // The place's journal as HTML, its entries' text already escaped.
    virtual QString journalHTML(int locationIndex) = 0;
    virtual void setStatusBarText(const QString &text) = 0;
    // The preferences show that pages are being made.
    virtual void setGeneratingPages(bool generating) = 0;
};
