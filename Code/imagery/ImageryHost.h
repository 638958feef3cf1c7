#pragma once
#include <QString>

class NivoDataManager;

// What the imagery needs from the application: a place's data manager and name, the graphs'
// scroll position and the image viewer.
class ImageryHost
{
public:
    virtual ~ImageryHost() = default;

    virtual NivoDataManager *imageryDataManager(int locationIndex) const = 0;   // may be null
    virtual QString getLocationString(int locationIndex) const = 0;
    virtual int getScrollIndex() const = 0;   // the sample index the graphs show
    virtual void redrawImageViewer() = 0;
};
