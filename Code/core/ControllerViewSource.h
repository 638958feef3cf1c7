#pragma once
#include "presentation/WeatherViewSource.h"

#include <functional>

class NivoController;

// The weather views' window on the controller.
class ControllerViewSource final : public WeatherViewSource
{
public:
    explicit ControllerViewSource(const NivoController *owner) : controller(owner) {}

    NivoDataManager *dataManager(int locationIndex) const override;
    bool isLocationInUse(int locationIndex) const override;
    QString locationName(int locationIndex) const override;
    QString currentConditions(int locationIndex) const override;
    QString unitsString(DataSelector selector) const override;
    int graphScrollIndex() const override { return scrollIndex ? scrollIndex() : 0; }
    bool isBooted() const override;
    bool isShuttingDown() const override;

    // The graphs' scroll position, once the graph control exists (until then: now).
    void setScrollIndexSource(std::function<int()> source) { scrollIndex = std::move(source); }

private:
    const NivoController *controller;   // not owned
    std::function<int()> scrollIndex;
};
