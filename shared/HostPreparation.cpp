/*
 * Replaces unusable host values with the fixed fallbacks.
 */
#include "HostPreparation.h"

#include <cmath>

namespace host_preparation
{
    double usableSampleRate (double sampleRate) noexcept
    {
        // Infinity would pass the sign test alone, hence isfinite.
        return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    }

    int usableBlockSize (int maximumBlockSize) noexcept
    {
        return maximumBlockSize > 0 ? maximumBlockSize : fallbackBlockSize;
    }
}
