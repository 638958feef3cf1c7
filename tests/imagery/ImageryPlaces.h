#pragma once
#include "datastore/NivoDataManager.h"
#include "imagery/ImageryHost.h"

#include <array>
#include <memory>

// The three places of a test profile, their data managers started, as the imagery sees them.
class Places final : public ImageryHost
{
public:
    Places()
    {
        for (int i = 0; i < 3; ++i) {
            managers[size_t(i)] = std::make_unique<NivoDataManager>(i);
            managers[size_t(i)]->init();
        }
    }
    NivoDataManager *imageryDataManager(int locationIndex) const override
    {
        return locationIndex >= 0 && locationIndex < 3 ? managers[size_t(locationIndex)].get()
                                                       : nullptr;
    }
    QString getLocationString(int locationIndex) const override
    {
        return QStringLiteral("Place %1").arg(locationIndex + 1);
    }
    int getScrollIndex() const override { return scrollIndex; }
    void redrawImageViewer() override { ++redraws; }

    std::array<std::unique_ptr<NivoDataManager>, 3> managers;
    int redraws = 0;
    int scrollIndex = 0;
};
