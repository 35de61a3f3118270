#include "NonFiniteGuard.h"

#include <cstdint>
#include <cstring>

namespace
{
    // NaN and both infinities are exactly the values whose exponent bits are all set.
    constexpr std::uint32_t exponentMask = 0x7f800000u;

    inline std::uint32_t bitsOf (float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    inline bool isNonFinite (float value) noexcept
    {
        return (bitsOf (value) & exponentMask) == exponentMask;
    }

    /** A branch-free scan the compiler vectorises; finite input never goes further. */
    bool anyNonFinite (const float* samples, int numSamples) noexcept
    {
        std::uint32_t found = 0;

        for (int i = 0; i < numSamples; ++i)
            found |= (std::uint32_t) isNonFinite (samples[i]);

        return found != 0;
    }
}

bool zeroNonFiniteSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    bool replaced = false;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = channels[channel];

        if (samples == nullptr || ! anyNonFinite (samples, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
            if (isNonFinite (samples[i]))
                samples[i] = 0.0f;

        replaced = true;
    }

    return replaced;
}

bool zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    return zeroNonFiniteSamples (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}
