#pragma once

class NivoDataManager;

// What the imagery needs from the application: a place's data manager and the image viewer.
class ImageryHost
{
public:
    virtual ~ImageryHost() = default;

    virtual NivoDataManager *imageryDataManager(int locationIndex) const = 0;   // may be null
    virtual void redrawImageViewer() = 0;
};
