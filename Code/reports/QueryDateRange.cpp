/*
 * Keeps the two ends of a query range and turns the sheet's controls into a StatsQuery. Typed text
 * and menu choices both end in setDate, which updates an end's date, shown text, index and
 * understood flag together so that they agree. Indices count back from the newest sample, so the
 * older end has the larger number. The data manager has to be set before dates are converted,
 * because stored indices are not recalculated when it changes.
 */
#include "QueryDateRange.h"
#include "base/LocalDates.h"

#include "DateRangeQueries.h"
#include "base/LogManager.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"

void QueryDateRange::setDate(const QString &text, QDateTime *date, QString *shown, int *index,
                             bool *understood) const
{
    *date = NaturalDateParser::dateOrNow(text, understood);
    *shown = LocalDates::dateTime(*date);
    *index = indexes ? indexes->getIndexFromdate(*date) : 0;
}

void QueryDateRange::qSetFromDate(const QString &text)
{
    setDate(text, &fromDateQ, &fromDateStr, &from_index, &fromUnderstood);
}

void QueryDateRange::qSetToDate(const QString &text)
{
    setDate(text, &toDateQ, &toDateStr, &to_index, &toUnderstood);
}

void QueryDateRange::qSetDateFromindex(int index, bool fromDate)
{
    const QDateTime date = indexes ? indexes->getDateFromIndex(index) : QDateTime();
    // The index goes through text so that it takes the same path as typing. Fixing the offset
    // first makes the ISO text carry it, which keeps the hour that repeats when summer time ends
    // unambiguous.
    const QString text = date.toOffsetFromUtc(date.offsetFromUtc()).toString(Qt::ISODate);
    if (fromDate)
        qSetFromDate(text);
    else
        qSetToDate(text);
}

int QueryDateRange::menuStartIndex(int item)
{
    // Samples are a quarter of an hour apart, 96 to a day, so 7 days are 7 * 96 = 672 and 30 days
    // are 2880.
    switch (item) {
    case 0:
        return 96;
    case 1:
        return 672;
    case 2:
        return 2880;
    case 3:
        return 35040;
    default:
        return -1;
    }
}

bool QueryDateRange::dateMenuAction(int item)
{
    if (item < 0) {
        logError(QStringLiteral("Error in QueryDialog:dateMenuAction - hit default"));
        return false;
    }
    const int start = menuStartIndex(item);
    if (start < 0)
        return true;
    qSetDateFromindex(0, false);
    qSetDateFromindex(start, true);
    return false;
}

StatsQuery QueryDateRange::convertDialogToQuery(int tab, int maximumItem, int minimumItem,
                                                int averageItem, int location,
                                                const QString &fromText, const QString &toText)
{
    StatsQuery query;
    // Tabs count from 0 and query types from 1, so tab 3 becomes Total. A tab outside 0-3 keeps
    // its unknown type and gets selector 0.
    query.type = tab + 1;
    switch (query.type) {
    case StatsQuery::Highest:
        query.selector = DateRangeQueries::selectorOfMenuItem(maximumItem);
        break;
    case StatsQuery::Lowest:
        query.selector = DateRangeQueries::selectorOfMenuItem(minimumItem);
        break;
    case StatsQuery::Average:
        query.selector = DateRangeQueries::selectorOfMenuItem(averageItem);
        break;
    case StatsQuery::Total:
        query.selector = SelectorPrecipitation;
        break;
    default:
        query.selector = 0;
    }
    // The location is only copied: the indices below come from the manager set earlier, which must
    // belong to the same place.
    query.location = location;
    // The texts in the fields count, even when Return was not pressed in them.
    qSetFromDate(fromText);
    query.older_index = from_index;
    qSetToDate(toText);
    query.newer_index = to_index;
    return query;
}
