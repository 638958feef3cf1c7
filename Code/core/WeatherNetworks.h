#pragma once
#include "settings/SettingKey.h"

#include <QList>

// The weather networks that take a reading as an HTTP GET, with their settings and the secret
// store's account of their keys; the wiring, the doctor and the preferences read them here.
struct HttpNetwork
{
    enum class Protocol
    {
        Wunderground,
        Wow,
        Windy
    };

    const char *name;       // as the service calls itself
    const char *password;   // the word of "nivostat password ..."
    Protocol protocol;
    BoolKey enabled;
    StringKey stationId;   // none for Windy, whose key names the owner
    IndexKey location;
    StringKey url;
    const char *account;
};

const QList<HttpNetwork> &httpNetworks();
