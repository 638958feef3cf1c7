#pragma once
#include <QList>
#include <QVariantMap>

// The window in which the user picks a location's sources from the lookup rows. It returns
// when the user closes it, having told the lookup the choice (set_location_from_browser).
class LocationBrowser
{
public:
    virtual void showLocations(const QList<QVariantMap> &rows, int whichLocation) = 0;

protected:
    LocationBrowser() = default;
    ~LocationBrowser() = default;
    Q_DISABLE_COPY_MOVE(LocationBrowser)
};
