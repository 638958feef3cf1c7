/*
 * Passes a search to the decoder registry, shows the rows found in the browser and returns the
 * choice. The browser writes that choice through set_location_from_browser while showLocations
 * runs, so the struct is up to date when get_location returns.
 */
#include "locationLookup.h"
#include "LocationBrowser.h"
#include "NivoToolManager.h"

const LocationStruct *locationLookup::get_location(const QString &searchText, int whichLocation)
{
    const QList<QVariantMap> rows =
        NivoToolManager::sharedInstance()->getLocationLookup(searchText);
    // With no rows the struct keeps the previous lookup's content.
    if (rows.isEmpty())
        return nullptr;
    // The struct is reused: a browser closed without a choice must not leave the previous
    // lookup's acceptance standing.
    location_struct.accepted = false;
    if (locationBrowser)
        locationBrowser->showLocations(rows, whichLocation);
    // Points at the member, so the next lookup changes what the caller holds.
    return &location_struct;
}

void locationLookup::set_location_from_browser(const QString &name, const QString &url1,
                                               const QString &decoderName1, const QString &url2,
                                               const QString &decoderName2, const QString &url3,
                                               const QString &decoderName3, bool yes)
{
    location_struct.loc_name = name;
    location_struct.loc_url1 = url1;
    location_struct.decoderName1 = decoderName1;
    location_struct.loc_url2 = url2;
    location_struct.decoderName2 = decoderName2;
    location_struct.loc_url3 = url3;
    location_struct.decoderName3 = decoderName3;
    location_struct.accepted = yes;
}
