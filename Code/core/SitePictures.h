#pragma once
#include "presentation/GraphSamples.h"
#include "web/WebContentSource.h"

#include <array>
#include <memory>

// The web site's graph pictures of one generation: the places' day, week and month read once,
// on the main thread when it is made; drawn from those copies on any thread.
class SitePictures final : public WebPictures
{
public:
    explicit SitePictures(const GraphSamples::ManagerLookup &places);

    QByteArray draw(DataSelector selector, int locationIndex, WebSpan span) override;
    // Slots shown over the span.
    static unsigned lengthOf(WebSpan span);

private:
    std::array<std::unique_ptr<GraphSamples>, 3> spans;
};
