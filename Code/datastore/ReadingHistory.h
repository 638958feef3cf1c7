#pragma once
#include "WeatherSample.h"

#include <optional>

class SampleCache;

// Where a place's measured weather begins in its cached history. Slots older than the first
// reading hold only the store's placeholders (its defaults, or samples synthesized from them),
// which are never shown as weather.
namespace ReadingHistory {

// Index of the oldest real reading the cache holds, or -1 when it holds none (a new place).
int firstReadingIndex(const SampleCache *cache);
// Whether the sample at index stands for measured weather: a reading, or a value synthesized
// after the first one (carried over or interpolated between readings).
bool isKnown(int validation, int index, int firstReading);
// The newest sample within the slots 0 .. within that stands for measured weather.
std::optional<WeatherSample> newestKnown(const SampleCache *cache, int within);

}   // namespace ReadingHistory
