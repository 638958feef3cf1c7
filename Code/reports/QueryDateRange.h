#pragma once
#include "StatsQuery.h"

#include <QDateTime>
#include <QString>

class NivoDataManager;

// The two ends of a query's range as the query sheet keeps them: each a date, the text shown
// for it ("%H:%M %x") and its sample index. The start is the older end.
class QueryDateRange final
{
public:
    // Dates and indices are converted by this location's data manager (not owned; may be null,
    // then every index is 0).
    explicit QueryDateRange(NivoDataManager *manager = nullptr) : indexes(manager) {}
    void setIndexes(NivoDataManager *manager) { indexes = manager; }

    // A text the date parser does not understand is the current time.
    void qSetFromDate(const QString &text);
    void qSetToDate(const QString &text);
    void qSetDateFromindex(int index, bool fromDate);
    // The range pop-up: items 0-3 end the range now and start it a day, 7, 30 or 365 days
    // back; a higher item keeps the dates typed. Returns whether the date fields take typing.
    bool dateMenuAction(int item);
    static int menuStartIndex(int item);   // -1 for a custom range

    // The sheet's controls as a query: tab 0-3 (Maximum, Minimum, Average, Total), the item of
    // each quantity pop-up, the location pop-up, and the texts of the two date fields.
    StatsQuery convertDialogToQuery(int tab, int maximumItem, int minimumItem, int averageItem,
                                    int location, const QString &fromText, const QString &toText);

    QDateTime fromDateQ;
    QDateTime toDateQ;
    QString fromDateStr;
    QString toDateStr;
    int from_index = 0;
    int to_index = 0;
    bool fromUnderstood = true;   // the last start text was a date
    bool toUnderstood = true;

private:
    void setDate(const QString &text, QDateTime *date, QString *shown, int *index,
                 bool *understood) const;

    NivoDataManager *indexes = nullptr;
};
