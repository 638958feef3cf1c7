/*
 * Supplies one shared table that ties each HTTP upload network to its protocol, its setting keys
 * and its secret store account.
 */
#include "WeatherNetworks.h"
#include "platform/SecretStore.h"
#include "settings/SettingsKeys.h"

const QList<HttpNetwork> &httpNetworks()
{
    using P = HttpNetwork::Protocol;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The initializers are positional and must follow HttpNetwork's field order.
    static const QList<HttpNetwork> networks{
        {"Weather Underground", "wu", P::Wunderground, Keys::WUEnabled, Keys::WUStationID,
         Keys::WULocation, Keys::WUURL, SecretStore::wundergroundAccount},
        {"PWSweather", "pwsweather", P::Wunderground, Keys::PWSweatherEnabled,
         Keys::PWSweatherStationID, Keys::PWSweatherLocation, Keys::PWSweatherURL,
         SecretStore::pwsweatherAccount},
        {"WOW", "wow", P::Wow, Keys::WOWEnabled, Keys::WOWSiteID, Keys::WOWLocation, Keys::WOWURL,
         SecretStore::wowAccount},
        {"Windy", "windy", P::Windy, Keys::WindyEnabled, StringKey{}, Keys::WindyLocation,
         Keys::WindyURL, SecretStore::windyAccount},
    };
    return networks;
}
