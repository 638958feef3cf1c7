#pragma once
#include <QObject>
#include <QString>

class LocationBrowser;

// The outcome of one location lookup: the display name and up to three sources.
struct LocationStruct
{
    QString loc_name;
    QString serverName;   // not set by the lookup
    QString loc_url1;
    QString decoderName1;
    QString loc_url2;
    QString decoderName2;
    QString loc_url3;
    QString decoderName3;
    bool accepted = false;
};

// Drives one lookup of a place for a location: asks every decoder, lets the user choose in
// the browser and keeps the choice.
class locationLookup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(locationLookup)
public:
    explicit locationLookup(QObject *parent = nullptr) : QObject(parent) {}

    // The browser window (not owned); without one a lookup with rows is never accepted.
    void setLocationBrowser(LocationBrowser *browser) { locationBrowser = browser; }

    // nullptr when no decoder found the place; otherwise the choice, accepted or not.
    const LocationStruct *get_location(const QString &searchText, int whichLocation);
    void set_location_from_browser(const QString &name, const QString &url1,
                                   const QString &decoderName1, const QString &url2,
                                   const QString &decoderName2, const QString &url3,
                                   const QString &decoderName3, bool yes);
    const LocationStruct &locationStruct() const { return location_struct; }

private:
    LocationStruct location_struct;
    LocationBrowser *locationBrowser = nullptr;   // not owned
};
