#pragma once
#include "publish/PublishedReading.h"

#include <optional>

class NivoDataManager;

// The reading a place just stored, as it leaves the program: what was measured, and the rain
// of today and of the past day summed from the stored readings.
namespace PublishedReadings {
PublishedReading latest(NivoDataManager &manager, int locationIndex);
}
