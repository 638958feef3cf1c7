#pragma once
#include <QtGlobal>

// One question over a stretch of one location's history, as the query sheet puts it together.
struct StatsQuery
{
    enum Type : qint32
    {
        Highest = 1,
        Lowest = 2,
        Average = 3,
        Total = 4,
    };

    qint32 type = 0;
    qint32 selector = 0;      // DataSelector of the quantity
    qint32 older_index = 0;   // start of the range
    qint32 newer_index = 0;   // end of the range
    qint32 location = 0;      // location index 0-2
};

// The answer, in the user's units.
struct StatsQueryReply
{
    StatsQuery query;
    float value = 0;
    qint32 index = 0;   // where the highest or lowest value was found; 0 otherwise
    quint8 valid = 0;   // 1 when the query type was known
    // Measured samples the answer rests on; with none the value means nothing.
    qint32 samples = 0;
};
