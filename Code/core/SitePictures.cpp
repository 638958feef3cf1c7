/*
 * Freezes the samples of all three spans up front and draws every picture from those copies, so
 * the pictures of one generation agree with each other.
 */
#include "SitePictures.h"

#include "presentation/GraphRules.h"
#include "presentation/WebGraph.h"

SitePictures::SitePictures(const GraphSamples::ManagerLookup &places)
{
    // The enumerator's value is the index into spans, here and in draw().
    for (const WebSpan span : {WebSpan::Day, WebSpan::Week, WebSpan::Month})
        spans[size_t(span)] = GraphSamples::frozenCopy(places, lengthOf(span));
}

QByteArray SitePictures::draw(DataSelector selector, int locationIndex, WebSpan span)
{
    return WebGraph::sitePicture(spans[size_t(span)].get(), selector, locationIndex,
                                 lengthOf(span));
}

unsigned SitePictures::lengthOf(WebSpan span)
{
    switch (span) {
    case WebSpan::Week:
        return GraphRules::displayLengthForScale(7);
    case WebSpan::Month:
        return GraphRules::displayLengthForScale(28);
    case WebSpan::Day:
        break;
    }
    // Day ends up here.
    return GraphRules::displayLengthForScale(1);
}
