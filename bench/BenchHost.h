#pragma once
#include "datastore/DataStoreHost.h"

// Every location in use, every question answered without asking.
class BenchHost final : public DataStoreHost
{
public:
    bool isLocationInUse(int) const override { return true; }
    QString currentConditions(int) const override { return {}; }
    CorruptDataAnswer askAboutCorruptData(int, int, int) override
    {
        return CorruptDataAnswer::Replace;
    }
    void fatalStop(const QString &) override {}
};
