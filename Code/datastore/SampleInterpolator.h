#pragma once

class NivoDataManager;

// Fills the empty slots between a new reading and the previous non-empty sample by linear
// interpolation. The times of the missing slots come from elapsed time; a time whose local slot
// is not one of the empty slots of the gap (the hour that the spring change skips, or a slot
// the autumn change repeats) is left alone, so no stored sample is ever overwritten.
class SampleInterpolator final
{
public:
    SampleInterpolator() = delete;

    // True when slots were filled (their months were then saved and their cache slots set).
    static bool interpolateSamples(NivoDataManager &manager);
};
