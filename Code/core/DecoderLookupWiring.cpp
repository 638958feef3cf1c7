#include "DecoderLookupWiring.h"
#include "AdminMail.h"
#include "base/TimeBaseManager.h"
#include "sources/ToolManagerDataLookup.h"

void DecoderLookupWiring::connect(ToolManagerDataLookup *lookup, TimeBaseManager *timeBase)
{
    QObject::connect(lookup, &ToolManagerDataLookup::weatherReady, timeBase,
                     &TimeBaseManager::send_weather_data, Qt::UniqueConnection);
    QObject::connect(lookup, &ToolManagerDataLookup::decoderTimedOut, timeBase,
                     &AdminMail::decoderTimedOut);
}
