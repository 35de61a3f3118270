#include "NonFiniteGuard.h"

#include <cstdint>
#include <cstring>

namespace
{
    // NaN and both infinities are exactly the values whose exponent bits are all set.
    constexpr std::uint32_t exponentMask = 0x7f800000u;
    constexpr std::uint32_t exponentStep = 0x00800000u;
    constexpr std::uint32_t signBit = 0x80000000u;

    /** The bits of a stored float, read as an integer: no float value is formed. */
    inline std::uint32_t bitsAt (const float* value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, value, sizeof (bits));
        return bits;
    }

    /** Sets the sign bit for NaN and both infinities only: the masked
        exponent is at most 0x7f800000, and one exponent step more carries
        into bit 31 exactly when every exponent bit is set. */
    inline std::uint32_t nonFiniteFlag (std::uint32_t bits) noexcept
    {
        return (bits & exponentMask) + exponentStep;
    }

    inline bool isNonFinite (const float* value) noexcept
    {
        return (nonFiniteFlag (bitsAt (value)) & signBit) != 0;
    }

    /** A branch-free integer scan the compiler vectorises; finite input never
        goes further. Sixteen running ORs keep four vector registers busy
        rather than one long chain. */
   #if defined (__GNUC__) || defined (__clang__)
    __attribute__ ((always_inline))
   #endif
    inline bool scanSamples (const float* samples, int numSamples) noexcept
    {
        constexpr int lanes = 16;
        std::uint32_t found[lanes] {};
        int i = 0;

        for (; i + lanes <= numSamples; i += lanes)
            for (int k = 0; k < lanes; ++k)
                found[k] |= nonFiniteFlag (bitsAt (samples + i + k));

        for (; i < numSamples; ++i)
            found[0] |= nonFiniteFlag (bitsAt (samples + i));

        std::uint32_t all = 0;

        for (const auto lane : found)
            all |= lane;

        return (all & signBit) != 0;
    }

    using Scan = bool (*) (const float*, int) noexcept;

    bool scanForAnyProcessor (const float* samples, int numSamples) noexcept
    {
        return scanSamples (samples, numSamples);
    }

    // The build targets SSE2; where the processor has AVX2, a copy built for
    // it takes eight samples a register instead of four. Chosen once as the
    // library loads (not through an ifunc, whose resolver would run before a
    // sanitizer's runtime is up).
   #if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__)
    __attribute__ ((target ("avx2")))
    bool scanWithAvx2 (const float* samples, int numSamples) noexcept
    {
        return scanSamples (samples, numSamples);
    }

    Scan chooseScan() noexcept
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") ? scanWithAvx2 : scanForAnyProcessor;
    }

    const Scan scan = chooseScan();
   #else
    const Scan scan = scanForAnyProcessor;
   #endif
}

bool anyNonFinite (const float* values, int numValues) noexcept
{
    return values != nullptr && scan (values, numValues);
}

bool zeroNonFiniteSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    bool replaced = false;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = channels[channel];

        if (samples == nullptr || ! scan (samples, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
            if (isNonFinite (samples + i))
                samples[i] = 0.0f;

        replaced = true;
    }

    return replaced;
}

bool zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    return zeroNonFiniteSamples (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
}
