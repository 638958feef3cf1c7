#pragma once
#include <functional>

class NivoDataManager;

// The data manager of a location index (0-2), or null; the application or a command holds them.
using DataManagerLookup = std::function<NivoDataManager *(int locationIndex)>;
