#include "ReadingHistory.h"

#include "SampleCache.h"

#include <algorithm>

int ReadingHistory::firstReadingIndex(const SampleCache *cache)
{
    if (!cache || !cache->isBuilt())
        return -1;
    int oldestCached = -1;
    for (int y = SampleCache::yearsCached - 1; y >= 0 && oldestCached < 0; --y)
        oldestCached = cache->year(y).start_index;
    if (oldestCached < 0)
        return -1;
    // Months older than the cached years were read only for their length: a history that long
    // is taken to have its readings there.
    if (cache->startIndex() > oldestCached)
        return cache->startIndex();
    // From the oldest end: a long history finds its first reading at once.
    for (int index = oldestCached; index >= cache->endIndex() && index >= 0; --index) {
        const std::optional<WeatherSample> sample = cache->readByIndex(index);
        if (sample && sample->validation == SampleReal)
            return index;
    }
    return -1;
}

bool ReadingHistory::isKnown(int validation, int index, int firstReading)
{
    if (validation == SampleReal)
        return true;
    return validation == SampleSynthesized && firstReading >= 0 && index <= firstReading;
}

std::optional<WeatherSample> ReadingHistory::newestKnown(const SampleCache *cache, int within)
{
    const int first = firstReadingIndex(cache);
    if (first < 0)
        return std::nullopt;
    for (int index = 0; index <= std::min(within, first); ++index) {
        const std::optional<WeatherSample> sample = cache->readByIndex(index);
        if (sample && isKnown(sample->validation, index, first))
            return sample;
    }
    return std::nullopt;
}
