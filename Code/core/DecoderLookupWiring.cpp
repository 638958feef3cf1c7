#include "DecoderLookupWiring.h"
#include "AdminMail.h"
#include "base/TimeBaseManager.h"
#include "sources/ToolManagerDataLookup.h"

void DecoderLookupWiring::connect(ToolManagerDataLookup *lookup, TimeBaseManager *timeBase,
                                  QObject *owner)
{
    QObject::connect(lookup, &ToolManagerDataLookup::weatherReady, owner,
                     [timeBase] { timeBase->send_weather_data(); });
    QObject::connect(lookup, &ToolManagerDataLookup::decoderTimedOut, owner,
                     &AdminMail::decoderTimedOut);
}
