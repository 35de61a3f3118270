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

    /** A branch-free scan the compiler vectorises; finite input never goes
        further. x * 0 is a signed zero for every finite x and a NaN for NaN
        and both infinities, so one multiply and one OR per sample collect the
        answer, and the exponent test runs once at the end. Sixteen running
        ORs keep four vector registers busy rather than one long chain. */
    bool anyNonFinite (const float* samples, int numSamples) noexcept
    {
        constexpr int lanes = 16;
        std::uint32_t found[lanes] {};
        int i = 0;

        for (; i + lanes <= numSamples; i += lanes)
            for (int k = 0; k < lanes; ++k)
                found[k] |= bitsOf (samples[i + k] * 0.0f);

        for (; i < numSamples; ++i)
            found[0] |= bitsOf (samples[i] * 0.0f);

        std::uint32_t all = 0;

        for (const auto lane : found)
            all |= lane;

        return (all & exponentMask) == exponentMask;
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
