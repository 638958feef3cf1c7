#pragma once
#include "reports/DataManagerLookup.h"

#include <QDateTime>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <memory>

class NivoDataManager;

// The places' histories as a command reads them beside a running program: from the month
// files, read only, with no instance lock.
class ReadOnlyPlaces final
{
    Q_DISABLE_COPY_MOVE(ReadOnlyPlaces)
public:
    ReadOnlyPlaces();
    ~ReadOnlyPlaces();

    // Loads the places of a bit set (bit 0 = location 1) that are in use.
    void load(int locationSet);
    // The same reading only the months from from's to to's.
    void load(int locationSet, const QDateTime &from, const QDateTime &to);
    // The month files the loads skipped as unreadable.
    QStringList skippedMonthFiles() const;
    NivoDataManager *manager(int locationIndex) const;
    DataManagerLookup lookup() const;

private:
    void load(int locationSet, const QDateTime *from, const QDateTime *to);

    std::array<std::unique_ptr<NivoDataManager>, 3> managers;
};
