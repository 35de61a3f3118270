#include "dsp/NonFiniteGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

// Also built with -ffast-math (see tests/CMakeLists.txt): every check here
// reads bits, and every bad value is made from bits, so that no flag can fold
// a test away.

namespace
{
    // Copying the bytes avoids the undefined behaviour of a pointer cast, and reaches patterns
    // that have no float literal.
    float fromBits (std::uint32_t bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    std::uint32_t bitsOf (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    // The name is printed on failure to show which value was in use.
    struct BadValue
    {
        const char* name;
        float value;
    };

    const BadValue badValues[] {
        { "quiet NaN", fromBits (0x7fc00000u) },
        { "negative NaN", fromBits (0xffc00000u) },
        { "signalling NaN", fromBits (0x7f800001u) },
        { "NaN with every mantissa bit", fromBits (0xffffffffu) },
        { "+inf", fromBits (0x7f800000u) },
        { "-inf", fromBits (0xff800000u) },
    };

    /** Finite values at the edges of the format; each must pass bit for bit. */
    const float edgeValues[] {
        -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
        fromBits (0x7f7fffffu), fromBits (0xff7fffffu)
    };

    // Scaling by channel number makes a mixed-up channel show. With 8 samples, channel 1 starts at
    // 2 * 0.001 * (0 - 4) = -0.008 and crosses zero at sample 4.
    juce::AudioBuffer<float> rampBuffer (int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, (float) (c + 1) * 0.001f * (float) (i - samples / 2));

        return buffer;
    }
}

TEST (NonFiniteGuard, ZeroesEachBadValueAtEveryPositionAndLeavesTheRestBitForBit)
{
    // Lengths around the vector width and the scan's sixteen-sample steps, so
    // that every way into its tail is covered.
    for (const int length : { 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 511, 512 })
        for (const auto& bad : badValues)
            for (const int position : { 0, length / 2, length - 1 })
                for (const int channel : { 0, 15 })
                {
                    auto buffer = rampBuffer (16, length);
                    const auto reference = rampBuffer (16, length);
                    buffer.setSample (channel, position, bad.value);

                    EXPECT_TRUE (anyNonFinite (buffer.getReadPointer (channel), length)) << bad.name << ", length " << length;
                    EXPECT_FALSE (anyNonFinite (buffer.getReadPointer (15 - channel), length)) << bad.name << ", length " << length;
                    EXPECT_TRUE (zeroNonFiniteSamples (buffer)) << bad.name;

                    for (int c = 0; c < 16; ++c)
                        for (int i = 0; i < length; ++i)
                        {
                            const auto expected = (c == channel && i == position) ? 0.0f : reference.getSample (c, i);
                            ASSERT_EQ (bitsOf (buffer.getSample (c, i)), bitsOf (expected))
                                << bad.name << ", length " << length << ", channel " << c << ", sample " << i;
                        }
                }
}

TEST (NonFiniteGuard, FiniteEdgeValuesPassUntouched)
{
    juce::AudioBuffer<float> buffer (2, (int) std::size (edgeValues));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, edgeValues[i]);
        buffer.setSample (1, buffer.getNumSamples() - 1 - i, edgeValues[i]);
    }

    EXPECT_FALSE (anyNonFinite (buffer.getReadPointer (0), buffer.getNumSamples()));
    EXPECT_FALSE (zeroNonFiniteSamples (buffer));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        EXPECT_EQ (bitsOf (buffer.getSample (0, i)), bitsOf (edgeValues[i]));
        EXPECT_EQ (bitsOf (buffer.getSample (1, buffer.getNumSamples() - 1 - i)), bitsOf (edgeValues[i]));
    }
}

TEST (NonFiniteGuard, WholeBadBlockBecomesSilence)
{
    juce::AudioBuffer<float> buffer (16, 64);

    // Adding the channel number shifts the cycle, so channel 1 starts with the second bad value.
    for (int c = 0; c < 16; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, badValues[(size_t) (c + i) % std::size (badValues)].value);

    EXPECT_TRUE (zeroNonFiniteSamples (buffer));
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (NonFiniteGuard, OnlyTheGivenSamplesAreRead)
{
    // A host block shorter than the buffer: samples past it are not the block's.
    auto buffer = rampBuffer (4, 32);
    buffer.setSample (2, 20, fromBits (0x7f800000u));

    EXPECT_FALSE (zeroNonFiniteSamples (buffer.getArrayOfWritePointers(), 4, 20));
    EXPECT_EQ (bitsOf (buffer.getSample (2, 20)), 0x7f800000u);

    EXPECT_TRUE (zeroNonFiniteSamples (buffer.getArrayOfWritePointers(), 4, 21));
    EXPECT_EQ (buffer.getSample (2, 20), 0.0f);
}

TEST (NonFiniteGuard, NoChannelsOrNoSamplesIsANoOp)
{
    juce::AudioBuffer<float> empty;
    EXPECT_FALSE (zeroNonFiniteSamples (empty));

    auto buffer = rampBuffer (2, 8);
    buffer.setSample (0, 0, fromBits (0x7fc00000u));
    EXPECT_FALSE (zeroNonFiniteSamples (buffer.getArrayOfWritePointers(), 2, 0));
    EXPECT_FALSE (zeroNonFiniteSamples (buffer.getArrayOfWritePointers(), 0, 8));
}
