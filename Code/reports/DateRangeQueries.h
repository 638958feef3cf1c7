#pragma once
#include "DataManagerLookup.h"
#include "StatsQuery.h"

#include <QDateTime>
#include <QString>

// Answers a query over a stretch of one location's history from its sample cache, and words
// the answer as one sentence.
class DateRangeQueries final
{
public:
    explicit DateRangeQueries(DataManagerLookup managers);

    // The query of a range of dates, in the indices of the location's own history: the query
    // window and the query command put theirs together here.
    StatsQuery queryForDates(int type, int selector, int location, const QDateTime &from,
                             const QDateTime &to) const;
    // The answer sentence of a query.
    QString answer(const StatsQuery &query);

    StatsQueryReply handleQuery(const StatsQuery &query);
    // Each returns the number of measured samples (validation 4) the value rests on.
    int findHighestOrLowestInDateRange(float *value, int *index, int location, int selector,
                                       bool highest, int newer, int older);
    int findAverageInDateRange(float *value, int location, int selector, int newer, int older);
    int findTotalInDateRange(float *value, int location, int selector, int newer, int older);
    QString convertReplyToString(const StatsQueryReply &reply) const;

    // The quantity pop-ups list temperature, dew point, pressure, wind speed, precipitation.
    static int selectorOfMenuItem(int item);
    // Whole hours from the newer to the older index, truncated toward zero.
    static int hoursOfRange(int newer, int older) { return (older - newer) / 4; }

private:
    int measuredSamples(NivoDataManager &manager, int hours, int newer) const;

    DataManagerLookup managers;
};
