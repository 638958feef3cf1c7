#pragma once
#include "HistoryScan.h"
#include "StyledText.h"
#include "datastore/DataSelector.h"

#include <QList>
#include <QString>
#include <QStringList>

class NivoDataManager;

// The statistics block of one place: its records, the summaries of the last 28, 7 and 1 days
// and the month tables, from one scan of its history.
class StatsReport final
{
public:
    StatsReport(NivoDataManager &manager, const HistoryScan &scan);

    void appendTo(StyledText *text) const;
    // One month table: the header, then a row of twelve cells a year from this year back.
    QString monthTable(DataSelector selector, int type) const;
    // The same as rows: the month names, then a year a row (its first cell the year).
    QList<QStringList> monthRows(DataSelector selector, int type) const;

    enum TableType
    {
        Maximum = 1,
        Minimum = 2,
        Average = 3,
        Total = 4
    };

private:
    static QString monthHeader();
    static QString monthTable(const QList<QStringList> &rows);
    QString records() const;
    QString cellText(int year, int month, HistoryScan::Quantity quantity, int type) const;
    float converted(float value, DataSelector selector) const;
    QString unitLabel(DataSelector selector) const;

    NivoDataManager &manager;
    const HistoryScan &scan;
};
