#pragma once

#include "../tests/equalizer/EqualizerUnderTest.h"

#include <array>

/** Eight peaks at work and the output gain, as a mix would use them. */
namespace eight_peaks
{
    constexpr int numBands = 8;
    constexpr std::array<float, numBands> frequencies { 60.0f, 150.0f, 400.0f, 900.0f, 2000.0f, 4500.0f, 9000.0f, 15000.0f };
    constexpr float q = 1.2f;
    constexpr float outputGainDb = -3.0f;

    inline float gainDb (int band) { return band % 2 == 0 ? 6.0f : -4.5f; }

    inline void set (EqualizerUnderTest& eq)
    {
        for (int band = 0; band < numBands; ++band)
            eq.setBand (band, { 2, frequencies[(size_t) band], q, gainDb (band) });

        eq.set ("outputGain", outputGainDb);
    }
}
